#pragma once

#include <string>
#include <vector>

#include "veltrum/epg/v1/schedule.pb.h"

// A schedule file as the server reads it: every data line becomes a programme or an
// error sentence. The console checks files with the same CSV code before sending them.
//
// Columns (case and surrounding blanks ignored): channel_id, date (YYYY-MM-DD), start and
// end (HH:MM; an end before the start runs past midnight), duration (minutes, when there
// is no end), title, title_tl, title_ceb, synopsis, synopsis_tl, synopsis_ceb, genre,
// rating, series, season, episode, live (true/false, yes/no, 1/0) and timezone (an IANA
// name or a fixed offset such as +08:00; Asia/Manila when empty).
namespace tavrel::server {

// The most data lines one file may hold.
inline constexpr int kMaxImportLines = 100000;

struct ImportLine {
    int line = 0;  // physical line of the file where the row starts
    veltrum::epg::v1::Event event;  // channel, times and texts as read; no id or layer
    std::string error;  // empty when the line is good
};

// Throws ServiceError 3 with the file's problems when it cannot be read as a whole (not
// UTF-8, no header, unknown or repeated columns, no data lines, too many lines).
std::vector<ImportLine> readImportFile(const std::string& bytes);

// The template: a header of every column and two example lines.
std::string importTemplate();

}  // namespace tavrel::server
