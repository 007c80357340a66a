/*
 * Turns a JSON document into a Feed, all or nothing: the first entry that breaks the format
 * throws, and no partial feed is returned. readJsonFeed checks the text, parses it into a tree,
 * then copies the channels and programmes out. The helpers each read one member and take a `where`
 * such as "programme 3" for their error messages. Times go through timeOf to parseRfc3339 and come
 * out as Unix seconds.
 */
#include "feeds/json_feed_reader.h"

#include <algorithm>
#include <cctype>

#include <nlohmann/json.hpp>

#include "feeds/civil_time.h"
#include "feeds/utf8_check.h"

using nlohmann::json;

namespace tavrel::server {

namespace {

// Being a plain char pointer, this needs a std::string on the other side of the first + when a
// message is built.
constexpr const char* kNotJsonFeed = "The feed is not a valid JSON feed: ";

// False when the range runs past the end, so callers may ask about a position the text does not
// reach.
bool digitsAt(std::string_view s, size_t from, size_t count)
{
    if (from + count > s.size())
        return false;
    return std::all_of(s.begin() + from, s.begin() + from + count, [](unsigned char c) { return std::isdigit(c); });
}

// Checks nothing itself: digitsAt must have accepted the same range first.
int numberAt(std::string_view s, size_t from, size_t count)
{
    int n = 0;
    for (size_t i = from; i < from + count; ++i)
        n = n * 10 + (s[i] - '0');
    return n;
}

// A member that must be text when present.
std::string textOf(const json& object, const char* key, const std::string& where)
{
    // A missing member, a null and an empty text all come back as empty text; callers that require
    // a value test for that.
    const auto it = object.find(key);
    if (it == object.end() || it->is_null())
        return {};
    if (!it->is_string())
        throw FeedFormatError(kNotJsonFeed + where + std::string(" has a \"") + key + "\" that is not text.");
    return it->get<std::string>();
}

int wholeOf(const json& object, const char* key, const std::string& where)
{
    const auto it = object.find(key);
    if (it == object.end() || it->is_null())
        return 0;
    if (!it->is_number_integer() || it->get<int64_t>() < 0 || it->get<int64_t>() > 1000000)
        throw FeedFormatError(kNotJsonFeed + where + std::string(" has a \"") + key
                              + "\" that is not a whole number from 0 to 1000000.");
    return int(it->get<int64_t>());
}

void readTexts(const json& object, const char* key, const std::string& where, FeedTexts& into)
{
    const auto it = object.find(key);
    if (it == object.end() || it->is_null())
        return;
    // {"title": "News"} and {"title": {"en": "News"}} give the same result.
    if (it->is_string()) {
        addText(into, "en", it->get<std::string>());
        return;
    }
    if (!it->is_object())
        throw FeedFormatError(kNotJsonFeed + where + std::string(" has a \"") + key
                              + "\" that is neither text nor an object of texts by language.");
    for (const auto& [lang, text] : it->items()) {
        if (!text.is_string())
            throw FeedFormatError(kNotJsonFeed + where + std::string(" has a \"") + key + "\" in \"" + lang
                                  + "\" that is not text.");
        addText(into, lang, text.get<std::string>());
    }
}

int64_t timeOf(const json& object, const char* key, const std::string& where)
{
    const std::string text = textOf(object, key, where);
    // Missing, null and empty times all end here, so parseRfc3339 is only asked about real text.
    if (text.empty())
        throw FeedFormatError(kNotJsonFeed + where + std::string(" has no \"") + key + "\" time.");
    const auto t = parseRfc3339(text);
    if (!t)
        throw FeedFormatError(kNotJsonFeed + where + std::string(" has the ") + key + " \"" + text
                              + "\", which is not a time such as \"2026-12-16T20:30:00+08:00\".");
    return *t;
}

}  // namespace

// The fixed part up to the minutes is checked by position, then `i` walks over the optional
// seconds and fraction to the zone. The shortest accepted form has 17 characters, as in
// "2026-12-16T20:30Z"; the length test comes before the single-character tests so that those stay
// inside the text.
std::optional<int64_t> parseRfc3339(std::string_view s)
{
    // YYYY-MM-DDTHH:MM[:SS[.fraction]](Z|±HH:MM)
    if (!digitsAt(s, 0, 4) || s.size() < 17 || s[4] != '-' || !digitsAt(s, 5, 2) || s[7] != '-' || !digitsAt(s, 8, 2)
        || (s[10] != 'T' && s[10] != 't' && s[10] != ' ') || !digitsAt(s, 11, 2) || s[13] != ':' || !digitsAt(s, 14, 2))
        return std::nullopt;
    const int year = numberAt(s, 0, 4), month = numberAt(s, 5, 2), day = numberAt(s, 8, 2);
    const int hour = numberAt(s, 11, 2), minute = numberAt(s, 14, 2);
    int second = 0;
    size_t i = 16;
    if (i < s.size() && s[i] == ':') {
        if (!digitsAt(s, i + 1, 2))
            return std::nullopt;
        second = numberAt(s, i + 1, 2);
        i += 3;
        if (i < s.size() && s[i] == '.') {
            ++i;
            const size_t from = i;
            // The fraction is skipped, not rounded: 20:30:00.9 reads as 20:30:00. A dot without
            // digits refuses the time.
            while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i])))
                ++i;
            if (i == from)
                return std::nullopt;
        }
    }
    // The zone is required: "2026-12-16T20:30:00" leaves nothing at `i` and is refused, as its
    // moment would be ambiguous.
    if (!validCivilTime(year, month, day, hour, minute, second) || i >= s.size())
        return std::nullopt;
    int64_t offset = 0;
    // The zone is all that remains, so trailing text, even a blank, makes the comparison or the
    // length test below fail.
    const std::string_view zone = s.substr(i);
    if (zone == "Z" || zone == "z") {
        offset = 0;
    } else if (zone.size() == 6 && (zone[0] == '+' || zone[0] == '-') && digitsAt(zone, 1, 2) && zone[3] == ':'
               && digitsAt(zone, 4, 2)) {
        const int hours = numberAt(zone, 1, 2), minutes = numberAt(zone, 4, 2);
        if (hours > 14 || minutes > 59)
            return std::nullopt;
        offset = (zone[0] == '-' ? -1 : 1) * int64_t(hours * 3600 + minutes * 60);
    } else {
        return std::nullopt;
    }
    // Local time is ahead of UTC by the offset, so it is subtracted: 20:30:00+08:00 has the offset
    // 28800 and gives 12:30:00 UTC.
    return civilSeconds(year, month, day, hour, minute, second) - offset;
}

Feed readJsonFeed(std::string_view document)
{
    if (document.find_first_not_of(" \t\r\n") == std::string_view::npos)
        throw FeedFormatError("The feed is empty.");
    // Runs before the parser, so that wrong bytes are reported as an encoding problem and not as a
    // JSON syntax error.
    requireUtf8(document);
    json root;
    try {
        root = json::parse(document);
    } catch (const json::parse_error& e) {
        std::string what = e.what();
        // Drops the library's own prefix with its position, up to the ": " after the column,
        // because the message gives the line itself. Text without that pattern is kept whole.
        if (const auto column = what.find("column "); column != std::string::npos)
            if (const auto colon = what.find(": ", column); colon != std::string::npos)
                what = what.substr(colon + 2);
        // The parser counts bytes from 1 and lineAt takes an offset from 0; the test keeps a count
        // of 0 from wrapping round.
        throw FeedFormatError("The feed is not valid JSON: line "
                              + std::to_string(lineAt(document, e.byte > 0 ? e.byte - 1 : 0)) + ": " + what + ".");
    }
    if (!root.is_object() || !root.contains("programmes") || !root["programmes"].is_array())
        throw FeedFormatError(kNotJsonFeed + std::string("it has no \"programmes\" list."));

    Feed feed;
    // The channel list is optional, and programmes are not checked against it.
    if (const auto channels = root.find("channels"); channels != root.end() && !channels->is_null()) {
        if (!channels->is_array())
            throw FeedFormatError(kNotJsonFeed + std::string("its \"channels\" is not a list."));
        int index = 0;
        for (const auto& c : *channels) {
            const std::string where = "channel " + std::to_string(++index);
            if (!c.is_object())
                throw FeedFormatError(kNotJsonFeed + where + " is not an object.");
            feed.channels.push_back({textOf(c, "id", where), textOf(c, "name", where)});
        }
    }

    // Taken as a mutable reference because the loop below empties each entry.
    auto& programmes = root["programmes"];
    feed.programmes.reserve(programmes.size());
    int index = 0;
    for (auto& p : programmes) {
        const std::string where = "programme " + std::to_string(++index);
        if (!p.is_object())
            throw FeedFormatError(kNotJsonFeed + where + " is not an object.");
        FeedProgramme out;
        out.channel = textOf(p, "channel", where);
        if (out.channel.empty())
            throw FeedFormatError(kNotJsonFeed + where + " has no channel.");
        const int64_t start = timeOf(p, "start", where);
        const int64_t stop = timeOf(p, "stop", where);
        // An equal start and stop is refused too, so each programme stored has a positive length.
        if (stop <= start)
            throw FeedFormatError(kNotJsonFeed + where + " stops before it starts.");
        out.start = start;
        out.end = stop;
        readTexts(p, "title", where, out.title);
        readTexts(p, "synopsis", where, out.synopsis);
        out.genre = textOf(p, "genre", where);
        out.rating = textOf(p, "rating", where);
        out.series = textOf(p, "series", where);
        out.season = wholeOf(p, "season", where);
        out.episode = wholeOf(p, "episode", where);
        out.minAge = wholeOf(p, "minAge", where);
        // Without this member, or with null, the programme keeps the default value of
        // FeedProgramme.
        if (const auto live = p.find("live"); live != p.end() && !live->is_null()) {
            if (!live->is_boolean())
                throw FeedFormatError(kNotJsonFeed + where + " has a \"live\" that is not true or false.");
            out.live = live->get<bool>();
        }
        feed.programmes.push_back(std::move(out));
        p = json();  // free each programme once read
    }
    return feed;
}

}  // namespace tavrel::server
