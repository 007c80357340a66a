#include "feeds/xmltv_reader.h"

#include <algorithm>
#include <cctype>
#include <map>

#include <pugixml.hpp>

#include "feeds/civil_time.h"
#include "feeds/utf8_check.h"

namespace tavrel::server {

namespace {

constexpr const char* kNotXmltv = "The feed is not valid XMLTV: ";

bool digits(std::string_view s)
{
    return !s.empty() && std::all_of(s.begin(), s.end(), [](unsigned char c) { return std::isdigit(c); });
}

int number(std::string_view s)
{
    int n = 0;
    for (char c : s)
        n = n * 10 + (c - '0');
    return n;
}

std::string trimmed(std::string_view s)
{
    const auto b = s.find_first_not_of(" \t\r\n");
    if (b == std::string_view::npos)
        return {};
    const auto e = s.find_last_not_of(" \t\r\n");
    return std::string(s.substr(b, e - b + 1));
}

void readTexts(const pugi::xml_node& programme, const char* element, FeedTexts& into)
{
    for (const auto& node : programme.children(element)) {
        const std::string_view lang = node.attribute("lang").value();
        addText(into, lang.empty() ? std::string("en") : std::string(lang), trimmed(node.text().get()));
    }
}

// "S.E.P" with zero-based numbers, each part possibly "n/total" or empty.
void readEpisode(const pugi::xml_node& programme, FeedProgramme& p)
{
    for (const auto& node : programme.children("episode-num")) {
        if (std::string_view(node.attribute("system").value()) != "xmltv_ns")
            continue;
        const std::string text = node.text().get();
        std::string parts[3];
        int part = 0;
        for (char c : text) {
            if (c == '.') {
                if (++part == 3)
                    break;
            } else if (!std::isspace(static_cast<unsigned char>(c))) {
                parts[part] += c;
            }
        }
        auto ordinal = [](const std::string& p) -> int {
            const std::string n = p.substr(0, p.find('/'));
            return digits(n) && n.size() <= 6 ? number(n) + 1 : 0;
        };
        p.season = ordinal(parts[0]);
        p.episode = ordinal(parts[1]);
        return;
    }
}

std::string lowerFirst(std::string s)
{
    if (!s.empty())
        s[0] = char(std::tolower(static_cast<unsigned char>(s[0])));
    return s;
}

// Top-level children of <tv> are read in chunks of about this many bytes, each parsed as
// an XML fragment, so the document tree of a large feed never exists whole: memory stays
// near the document's own size plus the programmes read from it.
constexpr size_t kChunkBytes = 1 << 20;

// About how many programmes `doc` holds, to size the list once: a list that grows holds
// its old and new copies at the moment it moves.
size_t programmeTags(std::string_view doc)
{
    size_t n = 0;
    for (size_t at = doc.find("<programme"); at != std::string_view::npos; at = doc.find("<programme", at + 10))
        ++n;
    return n;
}

class Truncated : public std::exception {};

// Moves `pos` past the first `end` at or after it; throws Truncated at the end of `doc`.
void skipPast(std::string_view doc, size_t& pos, std::string_view end)
{
    const size_t at = doc.find(end, pos);
    if (at == std::string_view::npos)
        throw Truncated();
    pos = at + end.size();
}

// Moves `pos` (at "<" of a start tag) past the tag's ">"; true when the tag closes itself.
bool skipStartTag(std::string_view doc, size_t& pos)
{
    char quote = 0;
    for (size_t i = pos + 1; i < doc.size(); ++i) {
        const char c = doc[i];
        if (quote) {
            if (c == quote)
                quote = 0;
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == '>') {
            pos = i + 1;
            return doc[i - 1] == '/';
        }
    }
    throw Truncated();
}

// Moves `pos` (at "<") past one comment, processing instruction, CDATA section or
// declaration; false when it is at none of them.
bool skipSpecial(std::string_view doc, size_t& pos)
{
    const std::string_view rest = doc.substr(pos);
    if (rest.rfind("<!--", 0) == 0)
        skipPast(doc, pos, "-->");
    else if (rest.rfind("<?", 0) == 0)
        skipPast(doc, pos, "?>");
    else if (rest.rfind("<![CDATA[", 0) == 0)
        skipPast(doc, pos, "]]>");
    else if (rest.rfind("<!", 0) == 0) {
        // <!DOCTYPE …> with an optional [internal subset].
        const size_t bracket = doc.find('[', pos), close = doc.find('>', pos);
        if (bracket != std::string_view::npos && bracket < close)
            skipPast(doc, pos, "]");
        skipPast(doc, pos, ">");
    } else
        return false;
    return true;
}

// Moves `pos` (at "<" of a start tag) past the element's end, nested elements included.
// Only the nesting is followed here; the parser checks the names when it reads the chunk.
void skipElement(std::string_view doc, size_t& pos)
{
    int depth = 0;
    do {
        if (doc[pos] != '<') {
            pos = doc.find('<', pos);
            if (pos == std::string_view::npos)
                throw Truncated();
            continue;
        }
        if (skipSpecial(doc, pos))
            continue;
        if (pos + 1 < doc.size() && doc[pos + 1] == '/') {
            skipPast(doc, pos, ">");
            --depth;
        } else if (!skipStartTag(doc, pos)) {
            ++depth;
        }
    } while (depth > 0);
}

std::string_view tagName(std::string_view doc, size_t pos)
{
    size_t end = pos + 1;
    while (end < doc.size() && !std::isspace(static_cast<unsigned char>(doc[end])) && doc[end] != '>'
           && doc[end] != '/')
        ++end;
    return doc.substr(pos + 1, end - pos - 1);
}

}  // namespace

std::optional<int64_t> parseXmltvTime(std::string_view text)
{
    const auto space = text.find_first_of(" +-");
    std::string_view stamp = text.substr(0, space);
    std::string_view zone = space == std::string_view::npos ? std::string_view() : text.substr(space);
    while (!zone.empty() && zone.front() == ' ')
        zone.remove_prefix(1);
    if (!digits(stamp) || (stamp.size() != 12 && stamp.size() != 14))
        return std::nullopt;

    const int year = number(stamp.substr(0, 4));
    const int month = number(stamp.substr(4, 2));
    const int day = number(stamp.substr(6, 2));
    const int hour = number(stamp.substr(8, 2));
    const int minute = number(stamp.substr(10, 2));
    const int second = stamp.size() == 14 ? number(stamp.substr(12, 2)) : 0;
    if (!validCivilTime(year, month, day, hour, minute, second))
        return std::nullopt;

    int64_t offset = 0;
    if (!zone.empty()) {
        if (zone.size() != 5 || (zone[0] != '+' && zone[0] != '-') || !digits(zone.substr(1)))
            return std::nullopt;
        const int hours = number(zone.substr(1, 2));
        const int minutes = number(zone.substr(3, 2));
        if (hours > 14 || minutes > 59)
            return std::nullopt;
        offset = (zone[0] == '-' ? -1 : 1) * int64_t(hours * 3600 + minutes * 60);
    }
    return civilSeconds(year, month, day, hour, minute, second) - offset;
}

Feed readXmltv(std::string document)
{
    if (document.find_first_not_of(" \t\r\n") == std::string::npos)
        throw FeedFormatError("The feed is empty.");
    requireUtf8(document);
    // Lines are counted only for a message; the in-place parse keeps the newlines between
    // elements, so the count before an element's offset stays right.
    auto lineOf = [&](ptrdiff_t offset) {
        return std::to_string(lineAt(document, size_t(std::max<ptrdiff_t>(offset, 0))));
    };

    const std::string_view doc = document;
    auto fail = [&](size_t offset, const std::string& what) {
        throw FeedFormatError(kNotXmltv + std::string("line ") + lineOf(ptrdiff_t(offset)) + ": " + what);
    };

    Feed feed;
    feed.programmes.reserve(programmeTags(doc));
    std::vector<std::pair<size_t, size_t>> unstopped;  // programmes without a stop: index, offset
    int index = 0;
    // Reads the top-level children in [from, to) of the document.
    auto readChunk = [&](size_t from, size_t to) {
        if (from >= to)
            return;
        pugi::xml_document chunk;
        const pugi::xml_parse_result parsed = chunk.load_buffer_inplace(
            document.data() + from, to - from, pugi::parse_default | pugi::parse_fragment, pugi::encoding_utf8);
        if (!parsed)
            fail(from + size_t(parsed.offset), lowerFirst(parsed.description()) + ".");
        for (const auto& node : chunk.children()) {
            const std::string_view name = node.name();
            if (name == "channel") {
                feed.channels.push_back(
                    {node.attribute("id").value(), trimmed(node.child("display-name").text().get())});
                continue;
            }
            if (name != "programme")
                continue;
            ++index;
            const size_t at = from + size_t(node.offset_debug());
            auto bad = [&](const std::string& what) { fail(at, "programme " + std::to_string(index) + " " + what); };
            FeedProgramme p;
            p.channel = node.attribute("channel").value();
            if (p.channel.empty())
                bad("has no channel attribute.");
            const char* startText = node.attribute("start").value();
            const auto start = parseXmltvTime(startText);
            if (!start)
                bad("has the start \"" + std::string(startText)
                    + "\", which is not an XMLTV time such as \"20261216203000 +0800\".");
            if (const auto stopAttr = node.attribute("stop")) {
                const auto stop = parseXmltvTime(stopAttr.value());
                if (!stop)
                    bad("has the stop \"" + std::string(stopAttr.value())
                        + "\", which is not an XMLTV time such as \"20261216213000 +0800\".");
                if (*stop <= *start)
                    bad("stops before it starts.");
                p.end = *stop;
            } else {
                unstopped.emplace_back(feed.programmes.size(), at);
            }
            p.start = *start;
            readTexts(node, "title", p.title);
            readTexts(node, "desc", p.synopsis);
            p.genre = trimmed(node.child("category").text().get());
            p.rating = trimmed(node.child("rating").child("value").text().get());
            readEpisode(node, p);
            feed.programmes.push_back(std::move(p));
        }
    };

    size_t pos = 0;
    size_t chunkStart = 0;
    try {
        // The prolog: declaration, comments, document type; then the root element.
        for (;;) {
            pos = doc.find('<', pos);
            if (pos == std::string_view::npos)
                throw FeedFormatError(kNotXmltv + std::string("it has no <tv> element."));
            if (!skipSpecial(doc, pos))
                break;
        }
        if (tagName(doc, pos) != "tv")
            throw FeedFormatError(kNotXmltv + std::string("its root element is <") + std::string(tagName(doc, pos))
                                  + ">, not <tv>.");
        if (!skipStartTag(doc, pos)) {
            chunkStart = pos;
            for (;;) {
                pos = doc.find('<', pos);
                if (pos == std::string_view::npos)
                    throw Truncated();
                if (doc.compare(pos, 2, "</") == 0) {
                    if (tagName(doc, pos + 1) != "tv")
                        fail(pos, "start-end tags mismatch.");
                    readChunk(chunkStart, pos);
                    skipPast(doc, pos, ">");
                    break;
                }
                if (!skipSpecial(doc, pos))
                    skipElement(doc, pos);
                if (pos - chunkStart >= kChunkBytes) {
                    readChunk(chunkStart, pos);
                    chunkStart = pos;
                }
            }
        }
        // After the root: only comments, processing instructions and blanks.
        for (pos = doc.find_first_not_of(" \t\r\n", pos); pos != std::string_view::npos;
             pos = doc.find_first_not_of(" \t\r\n", pos)) {
            if (doc[pos] != '<' || !skipSpecial(doc, pos))
                fail(pos, "extra content after the document element.");
        }
    } catch (const Truncated&) {
        // The last chunk names the problem best when it has one.
        readChunk(chunkStart, doc.size());
        fail(doc.size(), "the document ends before </tv>.");
    }

    // A programme without a stop lasts until the next one of its channel starts.
    if (!unstopped.empty()) {
        std::map<std::string, std::vector<size_t>> byChannel;  // of the channels concerned
        for (const auto& [i, offset] : unstopped)
            byChannel[feed.programmes[i].channel];
        for (size_t i = 0; i < feed.programmes.size(); ++i)
            if (auto it = byChannel.find(feed.programmes[i].channel); it != byChannel.end())
                it->second.push_back(i);
        const std::map<size_t, size_t> offsets(unstopped.begin(), unstopped.end());
        const auto startOf = [&](size_t i) { return feed.programmes[i].start; };
        for (auto& [channel, list] : byChannel) {
            std::stable_sort(list.begin(), list.end(), [&](size_t a, size_t b) { return startOf(a) < startOf(b); });
            for (size_t k = 0; k < list.size(); ++k) {
                if (!offsets.count(list[k]))
                    continue;
                FeedProgramme& p = feed.programmes[list[k]];
                const int64_t start = p.start;
                const auto next = std::find_if(list.begin() + ptrdiff_t(k) + 1, list.end(),
                                               [&](size_t j) { return startOf(j) > start; });
                if (next == list.end())
                    throw FeedFormatError(kNotXmltv + std::string("line ") + lineOf(ptrdiff_t(offsets.at(list[k])))
                                          + ": the programme has no stop time and no later programme on its channel "
                                            "to end it.");
                p.end = startOf(*next);
            }
        }
    }
    return feed;
}

}  // namespace tavrel::server
