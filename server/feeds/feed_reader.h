#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "feeds/feed.h"

// Reading a downloaded feed of either format into the feed model.
namespace tavrel::server {

enum class FeedKind { Xmltv, Json };

// "xmltv" and "json-api" as sources store them, "json" as the probe asks; case and
// surrounding blanks ignored. Empty: nothing, and readFeed looks at the document.
std::optional<FeedKind> feedKindOf(std::string_view kind);

// Throws FeedFormatError. Without a kind, a document starting with "{" is read as JSON
// and anything else as XMLTV.
Feed readFeed(std::optional<FeedKind> kind, std::string document);

}  // namespace tavrel::server
