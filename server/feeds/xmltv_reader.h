// Reading an XMLTV document into programmes the guide can store.
//
// What is read, per <programme channel="ID" start="TIME" stop="TIME">:
//   <title lang="L">      title[L] (no lang: "en"); the first title of a language wins
//   <desc lang="L">       synopsis[L], likewise
//   <category>            genre (the first one)
//   <rating><value>       rating (the first one)
//   <episode-num system="xmltv_ns">S.E.P</episode-num>
//                         season and episode (zero-based in XMLTV, one-based here)
// TIME is "YYYYMMDDhhmm[ss]" optionally followed by a space and "+hhmm"/"-hhmm"; without
// an offset the time is UTC, as XMLTV says. A missing stop is the start of the channel's
// next programme. <channel id="ID"><display-name> elements name the feed's channels.
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "veltrum/epg/v1/schedule.pb.h"

namespace tavrel::server {

// A document that is not XMLTV, or a programme that cannot be placed in time. The message
// is a sentence for people and names the line where it can.
class XmltvError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct XmltvChannel {
    std::string id;
    std::string displayName;  // the first display name; empty when none
};

struct XmltvProgramme {
    std::string channel;                 // the channel attribute, as written
    veltrum::epg::v1::Event event;       // start, end and content; no id, channel or layer
};

struct XmltvFeed {
    std::vector<XmltvChannel> channels;
    std::vector<XmltvProgramme> programmes;  // in document order

    // The programmes of one channel, by start.
    std::vector<veltrum::epg::v1::Event> programmesOf(const std::string& channel) const;
};

// Throws XmltvError.
XmltvFeed readXmltv(std::string_view document);

// Unix seconds of an XMLTV time, or nothing when `text` is not one.
std::optional<int64_t> parseXmltvTime(std::string_view text);

}  // namespace tavrel::server
