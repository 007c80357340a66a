/*
 * Turns a Feed into text, either as XMLTV or as JSON, in the order of its channels and programmes.
 * Both writers share the Manila time conversion and sort texts by language, so equal feeds give
 * equal documents. Neither writes `series` or `minAge`, and only the JSON form carries `live`, so
 * reading a document back does not restore those fields.
 */
#include "feeds/feed_writer.h"

#include <ctime>
#include <map>

#include <nlohmann/json.hpp>

namespace tavrel::server {

namespace {

constexpr int64_t kManila = 8 * 3600;  // Manila keeps UTC+8 all year

// Adds the offset and then breaks the sum down as UTC, which yields Manila wall time whatever the
// server's own time zone is. Unix second 0 becomes 1970-01-01 08:00:00.
std::tm manilaTm(int64_t unixSeconds)
{
    const time_t t = time_t(unixSeconds + kManila);
    std::tm tm{};
    gmtime_r(&t, &tm);
    return tm;
}

std::string xmltvTime(int64_t unixSeconds)
{
    const std::tm tm = manilaTm(unixSeconds);
    char buf[32];
    // The offset is literal text and must agree with kManila, or every time would name a different
    // moment. Second 0 gives "19700101080000 +0800".
    std::strftime(buf, sizeof buf, "%Y%m%d%H%M%S +0800", &tm);
    return buf;
}

std::string rfc3339(int64_t unixSeconds)
{
    const std::tm tm = manilaTm(unixSeconds);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%S+08:00", &tm);
    return buf;
}

// Escapes for both element text and double-quoted attributes, so one function serves both. Single
// quotes can stay because attributes here are always written in double quotes.
void escaped(std::string& out, const std::string& text)
{
    for (char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        default:
            out += c;
        }
    }
}

std::map<std::string, std::string> sorted(const FeedTexts& texts)
{
    return {texts.begin(), texts.end()};
}

// <name attribute="value">text</name>, without the attribute when `value` is empty.
void element(std::string& out, const char* name, const char* attribute, const std::string& value,
             const std::string& text)
{
    out += "    <";
    out += name;
    if (!value.empty()) {
        out += ' ';
        out += attribute;
        out += "=\"";
        escaped(out, value);
        out += '"';
    }
    out += '>';
    escaped(out, text);
    out += "</";
    out += name;
    out += ">\n";
}

}  // namespace

std::string writeXmltv(const Feed& feed)
{
    std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<tv generator-info-name=\"tavrel-epg-server\">\n";
    // A rough guess of 400 bytes per programme to avoid repeated growth; longer documents still
    // fit, as the string grows.
    out.reserve(feed.programmes.size() * 400);
    for (const auto& c : feed.channels) {
        out += "  <channel id=\"";
        escaped(out, c.id);
        out += "\"><display-name>";
        escaped(out, c.displayName);
        out += "</display-name></channel>\n";
    }
    for (const auto& e : feed.programmes) {
        out += "  <programme channel=\"";
        escaped(out, e.channel);
        out += "\" start=\"" + xmltvTime(e.start) + "\" stop=\"" + xmltvTime(e.end) + "\">\n";
        // Languages sorted, whatever order they came in, so documents are stable.
        for (const auto& [lang, text] : sorted(e.title))
            element(out, "title", "lang", lang, text);
        for (const auto& [lang, text] : sorted(e.synopsis))
            element(out, "desc", "lang", lang, text);
        if (!e.genre.empty())
            element(out, "category", "lang", "en", e.genre);
        // xmltv_ns counts from zero and separates season, episode and part by dots. Season 2
        // episode 5 becomes "1.4."; an unknown season leaves its place empty, giving ".4.".
        if (e.season > 0 || e.episode > 0)
            element(out, "episode-num", "system", "xmltv_ns",
                    (e.season > 0 ? std::to_string(e.season - 1) : "") + "."
                        + (e.episode > 0 ? std::to_string(e.episode - 1) : "") + ".");
        if (!e.rating.empty()) {
            out += "    <rating><value>";
            escaped(out, e.rating);
            out += "</value></rating>\n";
        }
        out += "  </programme>\n";
    }
    out += "</tv>\n";
    return out;
}

std::string writeJsonFeed(const Feed& feed)
{
    // ordered_json keeps keys in the order they are added, where the plain type would sort them.
    nlohmann::ordered_json root;
    root["channels"] = nlohmann::ordered_json::array();
    for (const auto& c : feed.channels)
        root["channels"].push_back({{"id", c.id}, {"name", c.displayName}});
    // This reference points into root, so no further key may be added to root while it is in use:
    // ordered_json keeps its members in a vector that can move.
    auto& programmes = root["programmes"] = nlohmann::ordered_json::array();
    for (const auto& e : feed.programmes) {
        nlohmann::ordered_json j = {{"channel", e.channel}, {"start", rfc3339(e.start)}, {"stop", rfc3339(e.end)}};
        // The title is written even when there is none, as an empty object; the optional fields
        // below are left out, with 0 meaning no number.
        j["title"] = sorted(e.title);
        if (!e.synopsis.empty())
            j["synopsis"] = sorted(e.synopsis);
        if (!e.genre.empty())
            j["genre"] = e.genre;
        if (!e.rating.empty())
            j["rating"] = e.rating;
        if (e.season > 0)
            j["season"] = e.season;
        if (e.episode > 0)
            j["episode"] = e.episode;
        if (e.live)
            j["live"] = true;
        programmes.push_back(std::move(j));
    }
    // Indents by one space. dump() throws when a text is not valid UTF-8.
    return root.dump(1);
}

}  // namespace tavrel::server
