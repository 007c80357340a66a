#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "feeds/feed.h"

// Reading an XMLTV document into the feed model.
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
namespace tavrel::server {

// Throws FeedFormatError with a sentence that names the line where it can. The document
// must be UTF-8; it is parsed in place, so it is taken by value.
Feed readXmltv(std::string document);

// Unix seconds of an XMLTV time, or nothing when `text` is not one.
std::optional<int64_t> parseXmltvTime(std::string_view text);

}  // namespace tavrel::server
