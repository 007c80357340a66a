/*
 * Picks the reader for a downloaded document. feedKindOf() maps a stored or typed name to a
 * format, and readFeed() uses it or, without one, judges by the first meaningful byte.
 */
#include "feeds/feed_reader.h"

#include <algorithm>
#include <cctype>

#include "feeds/json_feed_reader.h"
#include "feeds/xmltv_reader.h"

namespace tavrel::server {

std::optional<FeedKind> feedKindOf(std::string_view kind)
{
    std::string k;
    // Blanks are dropped wherever they stand, so "JSON - api" also matches "json-api".
    for (char c : kind)
        if (!std::isspace(static_cast<unsigned char>(c)))
            k += char(std::tolower(static_cast<unsigned char>(c)));
    if (k == "xmltv")
        return FeedKind::Xmltv;
    if (k == "json" || k == "json-api")
        return FeedKind::Json;
    return std::nullopt;
}

Feed readFeed(std::optional<FeedKind> kind, std::string document)
{
    if (!kind) {
        // Skips blanks and the bytes of a UTF-8 byte order mark, so a marked JSON document is
        // still recognised. An empty one goes to the XMLTV reader.
        const auto first = document.find_first_not_of(" \t\r\n\xef\xbb\xbf");
        kind = first != std::string::npos && document[first] == '{' ? FeedKind::Json : FeedKind::Xmltv;
    }
    if (*kind == FeedKind::Json)
        return readJsonFeed(document);
    return readXmltv(std::move(document));
}

}  // namespace tavrel::server
