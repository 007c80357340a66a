// One in-memory model of a downloaded feed, whatever its format: the channels it names
// and its programmes. Readers fill it in one pass over the document.
#pragma once

#include <cstdint>
#include <map>
#include <stdexcept>
#include <string>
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

struct FeedProgramme {
    std::string channel;  // the feed's own channel id, as written
    veltrum::epg::v1::Event event;  // start, end and content; no id, channel or layer
};

struct Feed {
    std::vector<FeedChannel> channels;
    std::vector<FeedProgramme> programmes;  // in document order

    // The programmes of one channel, by start.
    std::vector<veltrum::epg::v1::Event> programmesOf(const std::string& channel) const;
    // The programmes of every channel, each list by start.
    std::map<std::string, std::vector<const veltrum::epg::v1::Event*>> byChannel() const;
};

}  // namespace tavrel::server
