#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "feeds/feed.h"

// Reading our JSON feed format (docs/feeds.md) into the feed model:
//
//   {"channels": [{"id": "kusina", "name": "Kusina Channel"}],
//    "programmes": [{"channel": "kusina", "start": "2026-12-16T20:30:00+08:00",
//                    "stop": "2026-12-16T21:30:00+08:00", "title": {"en": "Lutong Bahay"},
//                    "synopsis": {"en": "…"}, "genre": "lifestyle", "rating": "G",
//                    "series": "…", "season": 3, "episode": 5, "live": false}]}
//
// Times are RFC 3339 with "Z" or an offset; a title or synopsis given as plain text is
// English. Members not listed are ignored, so producers can add their own.
namespace tavrel::server {

// Throws FeedFormatError with a sentence that names the line or programme.
Feed readJsonFeed(std::string_view document);

// Unix seconds of an RFC 3339 time such as "2026-12-16T20:30:00+08:00", or nothing.
std::optional<int64_t> parseRfc3339(std::string_view text);

}  // namespace tavrel::server
