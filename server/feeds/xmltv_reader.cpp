#include "feeds/xmltv_reader.h"

#include <algorithm>
#include <cctype>
#include <map>

#include <pugixml.hpp>

#include "guide/timestamps.h"

namespace epg = veltrum::epg::v1;

namespace tavrel::server {

namespace {

// Days since 1970-01-01 of a proleptic Gregorian date.
int64_t daysFromCivil(int64_t y, int m, int d)
{
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yoe = y - era * 400;
    const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

int daysInMonth(int64_t y, int m)
{
    static constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    return m == 2 && leap ? 29 : days[m - 1];
}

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

// 1-based line of a byte offset, for messages.
int lineAt(std::string_view document, ptrdiff_t offset)
{
    const auto end = document.begin() + std::clamp<ptrdiff_t>(offset, 0, ptrdiff_t(document.size()));
    return 1 + int(std::count(document.begin(), end, '\n'));
}

void readTexts(const pugi::xml_node& programme, const char* element,
               google::protobuf::Map<std::string, std::string>* into)
{
    for (const auto& node : programme.children(element)) {
        std::string lang = node.attribute("lang").value();
        if (lang.empty())
            lang = "en";
        if (into->count(lang) == 0)
            (*into)[lang] = trimmed(node.text().get());
    }
}

// "S.E.P" with zero-based numbers, each part possibly "n/total" or empty.
void readEpisode(const pugi::xml_node& programme, epg::Event& e)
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
        e.set_season(ordinal(parts[0]));
        e.set_episode(ordinal(parts[1]));
        return;
    }
}

struct Pending {
    XmltvProgramme programme;
    std::optional<int64_t> stop;
    int line = 0;
};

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
    if (month < 1 || month > 12 || day < 1 || day > daysInMonth(year, month) || hour > 23 || minute > 59 ||
        second > 59)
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
    return daysFromCivil(year, month, day) * 86400 + hour * 3600 + minute * 60 + second - offset;
}

std::vector<epg::Event> XmltvFeed::programmesOf(const std::string& channel) const
{
    std::vector<epg::Event> out;
    for (const auto& p : programmes)
        if (p.channel == channel)
            out.push_back(p.event);
    std::stable_sort(out.begin(), out.end(),
                     [](const auto& a, const auto& b) { return a.start().seconds() < b.start().seconds(); });
    return out;
}

XmltvFeed readXmltv(std::string_view document)
{
    pugi::xml_document doc;
    const pugi::xml_parse_result parsed = doc.load_buffer(document.data(), document.size());
    if (!parsed)
        throw XmltvError("The file is not well-formed XML (line " + std::to_string(lineAt(document, parsed.offset)) +
                         ": " + parsed.description() + ").");
    const pugi::xml_node tv = doc.document_element();
    if (std::string_view(tv.name()) != "tv")
        throw XmltvError(std::string("The file is not XMLTV: its root element is <") + tv.name() + ">, not <tv>.");

    XmltvFeed feed;
    for (const auto& node : tv.children("channel"))
        feed.channels.push_back({node.attribute("id").value(), trimmed(node.child("display-name").text().get())});

    std::vector<Pending> pending;
    int index = 0;
    for (const auto& node : tv.children("programme")) {
        ++index;
        const int line = lineAt(document, node.offset_debug());
        const std::string where = "Programme " + std::to_string(index) + " (line " + std::to_string(line) + ")";
        Pending p;
        p.line = line;
        p.programme.channel = node.attribute("channel").value();
        if (p.programme.channel.empty())
            throw XmltvError(where + " has no channel attribute.");
        const char* startText = node.attribute("start").value();
        const auto start = parseXmltvTime(startText);
        if (!start)
            throw XmltvError(where + " has the start \"" + startText +
                             "\", which is not an XMLTV time such as \"20261216203000 +0800\".");
        if (const auto stopAttr = node.attribute("stop")) {
            p.stop = parseXmltvTime(stopAttr.value());
            if (!p.stop)
                throw XmltvError(where + " has the stop \"" + stopAttr.value() +
                                 "\", which is not an XMLTV time such as \"20261216213000 +0800\".");
            if (*p.stop <= *start)
                throw XmltvError(where + " stops before it starts.");
        }
        epg::Event& e = p.programme.event;
        setTime(e.mutable_start(), *start);
        readTexts(node, "title", e.mutable_title());
        readTexts(node, "desc", e.mutable_synopsis());
        e.set_genre(trimmed(node.child("category").text().get()));
        e.set_rating(trimmed(node.child("rating").child("value").text().get()));
        readEpisode(node, e);
        pending.push_back(std::move(p));
    }

    // A programme without a stop lasts until the next one of its channel starts.
    std::map<std::string, std::vector<Pending*>> byChannel;
    for (auto& p : pending)
        byChannel[p.programme.channel].push_back(&p);
    for (auto& [channel, list] : byChannel) {
        std::stable_sort(list.begin(), list.end(), [](const Pending* a, const Pending* b) {
            return a->programme.event.start().seconds() < b->programme.event.start().seconds();
        });
        for (size_t i = 0; i < list.size(); ++i) {
            Pending& p = *list[i];
            if (p.stop)
                continue;
            const int64_t start = p.programme.event.start().seconds();
            const auto next = std::find_if(list.begin() + i + 1, list.end(), [&](const Pending* q) {
                return q->programme.event.start().seconds() > start;
            });
            if (next == list.end())
                throw XmltvError("The programme at line " + std::to_string(p.line) +
                                 " has no stop time and no later programme on its channel to end it.");
            p.stop = (*next)->programme.event.start().seconds();
        }
    }

    feed.programmes.reserve(pending.size());
    for (auto& p : pending) {
        setTime(p.programme.event.mutable_end(), *p.stop);
        feed.programmes.push_back(std::move(p.programme));
    }
    return feed;
}

}  // namespace tavrel::server
