#pragma once

#include <cstdint>
#include <map>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "veltrum/epg/v1/schedule.pb.h"

namespace tavrel::server {

// A feed that cannot be read. The message is a sentence for people ("The feed is not
// valid XMLTV: line 12: …") that goes on to the channel's last error as it is.
class FeedFormatError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct FeedChannel {
    std::string id;
    std::string displayName;  // the first display name; empty when none
};

// Texts by language ("en", "tl", …), one per language, in the order the feed gave them.
using FeedTexts = std::vector<std::pair<std::string, std::string>>;

// One programme as a feed gives it, in plain fields. A large feed holds tens of thousands
// of programmes at once, and as guide Event messages they would take about three times
// the memory (each message, timestamp, map entry and string its own allocation); event()
// makes the message for the programmes a fetch keeps.
struct FeedProgramme {
    FeedProgramme() = default;
    // The start, end and content of `e` (its id, channel, layer and flags aside).
    FeedProgramme(std::string channel, const veltrum::epg::v1::Event& e);

    std::string channel;  // the feed's own channel id, as written
    int64_t start = 0;  // Unix seconds
    int64_t end = 0;
    FeedTexts title;
    FeedTexts synopsis;
    std::string genre;
    std::string rating;
    std::string series;
    int32_t season = 0;
    int32_t episode = 0;
    int32_t minAge = 0;
    bool live = false;

    // Start, end and content; no id, channel or layer.
    veltrum::epg::v1::Event event() const;
};

// Sets the text of `lang` unless the list has one already: the first of a language wins.
void addText(FeedTexts& texts, std::string lang, std::string text);

// One in-memory model of a downloaded feed, whatever its format: the channels it names
// and its programmes. Readers fill it in one pass over the document.
struct Feed {
    std::vector<FeedChannel> channels;
    std::vector<FeedProgramme> programmes;  // in document order

    // The programmes of one channel, by start.
    std::vector<veltrum::epg::v1::Event> programmesOf(const std::string& channel) const;
    // The programmes of every channel, each list by start.
    std::map<std::string, std::vector<const FeedProgramme*>> byChannel() const;
};

}  // namespace tavrel::server
