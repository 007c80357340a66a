#pragma once

#include <cstdint>
#include <vector>

#include "veltrum/epg/v1/patterns.pb.h"
#include "veltrum/epg/v1/schedule.pb.h"

// What a weekly pattern puts in the guide: its programmes for the coming days, expanded
// with the same code as the pattern editor's preview.
namespace tavrel::server {

inline constexpr int kPatternDays = 14;

// Throws ServiceError 3 with every problem of `pattern` in sentences: the editor's own
// checks, then its time zone, dates, exceptions and replacements.
void checkPattern(const veltrum::epg::v1::Pattern& pattern);

// Unix seconds of 00:00 Manila of the Manila day that holds `now`.
int64_t patternsToday(int64_t now);

// The WEEKLY programmes of the kPatternDays Manila days from the one that holds `now`, by
// start, without ids; the rule times are read in the pattern's time zone. Throws
// ServiceError 3 when a programme would not be valid.
std::vector<veltrum::epg::v1::Event> patternEvents(const veltrum::epg::v1::Pattern& pattern, int64_t now);

}  // namespace tavrel::server
