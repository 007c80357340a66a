/*
 * Runs a fixed set of plausibility checks on a proposed feed and returns one result per check,
 * with a sentence for people to read. Checks that look for faulty programmes count them and name
 * the first, while the others judge the feed as a whole. They share only the read-only input, and
 * a failed check does not stop the rest. Titles are handled as views into the input's events,
 * which must stay alive and unchanged during the run.
 */
#include "guide/revision_checks.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <ctime>
#include <map>
#include <string_view>

namespace epg = veltrum::epg::v1;

namespace tavrel::server {

namespace {

constexpr int64_t kHour = 3600;

// Views into the events' own texts: the checks read every title of a feed, several times.
std::string_view trim(std::string_view s)
{
    const auto b = s.find_first_not_of(" \t\r\n");
    if (b == std::string_view::npos)
        return {};
    const auto e = s.find_last_not_of(" \t\r\n");
    return s.substr(b, e - b + 1);
}

// `text` equals `lowered`, which is in lower case, ignoring the case of `text`.
bool equalsIgnoringCase(std::string_view text, std::string_view lowered)
{
    return text.size() == lowered.size()
           && std::equal(text.begin(), text.end(), lowered.begin(),
                         [](unsigned char a, char b) { return char(std::tolower(a)) == b; });
}

// Prefers the three listed languages in that order, then takes any title that is not blank. The
// order of a protobuf map is not fixed, so the pick among several other languages is not either.
// The result is empty when no title has text, and otherwise points into the event.
std::string_view titleOf(const epg::Event& e)
{
    for (const char* lang : {"en", "tl", "ceb"}) {
        auto it = e.title().find(lang);
        if (it != e.title().end() && !trim(it->second).empty())
            return trim(it->second);
    }
    for (const auto& [lang, text] : e.title())
        if (!trim(text).empty())
            return trim(text);
    return {};
}

std::string where(const epg::Event& e)
{
    const std::string_view t = titleOf(e);
    return (t.empty() ? std::string("the programme") : "\"" + std::string(t) + "\"") + " at "
           + manilaText(e.start().seconds());
}

epg::CheckResult result(const char* name, bool passed, std::string detail)
{
    epg::CheckResult r;
    r.set_name(name);
    r.set_passed(passed);
    r.set_detail(std::move(detail));
    return r;
}

std::string count(size_t n, const char* one, const char* many)
{
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

// Sorts pointers instead of copying the events, so the result is valid only while `events` is left
// alone.
std::vector<const epg::Event*> byStart(const std::vector<epg::Event>& events)
{
    std::vector<const epg::Event*> out;
    out.reserve(events.size());
    for (const auto& e : events)
        out.push_back(&e);
    std::sort(out.begin(), out.end(),
              [](const epg::Event* a, const epg::Event* b) { return a->start().seconds() < b->start().seconds(); });
    return out;
}

epg::CheckResult minAhead(const CheckInput& in)
{
    // Starting from now makes an empty feed, or one entirely in the past, reach 0 hours and fail.
    int64_t last = in.now;
    for (const auto& e : in.proposed)
        last = std::max(last, int64_t(e.end().seconds()));
    const int64_t hours = (last - in.now) / kHour;
    // Judged in seconds, while the text rounds down to hours: 23 hours 59 minutes is shown as 23
    // and fails.
    const bool ok = last - in.now >= 24 * kHour;
    return result("min_ahead", ok, "Programmes reach " + std::to_string(hours) + " hours ahead.");
}

// Expects programmes in order of start, and counts each one that starts before the furthest end
// seen so far.
epg::CheckResult noOverlap(const std::vector<const epg::Event*>& sorted)
{
    size_t overlaps = 0;
    const epg::Event* first = nullptr;
    // The lowest value keeps the first programme from counting as an overlap.
    int64_t reach = INT64_MIN;
    for (const epg::Event* e : sorted) {
        if (e->start().seconds() < reach) {
            if (!first)
                first = e;
            ++overlaps;
        }
        // Keeps the furthest end, not the latest one. After 10:00 to 12:00 and 10:30 to 11:00, a
        // start at 11:30 still overlaps the first programme, which a look at the direct neighbour
        // alone would miss. A start exactly at the end is fine.
        reach = std::max(reach, int64_t(e->end().seconds()));
    }
    if (!overlaps)
        return result("no_overlap", true, "");
    return result("no_overlap", false,
                  count(overlaps, "programme starts", "programmes start") + " before the one before ends; the first is "
                      + where(*first) + ".");
}

epg::CheckResult tzShift(const CheckInput& in)
{
    // A programme that reappears with the same title and length a whole number of hours
    // away votes for that shift; most programmes voting for one shift is a time-zone slip.
    std::map<std::pair<std::string_view, int64_t>, std::vector<int64_t>> before;
    // A programme shown several times with one title and length has several starts under the same
    // key.
    for (const auto& e : in.current)
        before[{titleOf(e), e.end().seconds() - e.start().seconds()}].push_back(e.start().seconds());
    std::map<int64_t, size_t> votes;
    for (const auto& e : in.proposed) {
        auto it = before.find({titleOf(e), e.end().seconds() - e.start().seconds()});
        if (it == before.end())
            continue;
        // A programme still found at its old start casts no vote, even if repeats of it lie whole
        // hours away. Otherwise the nearest whole-hour distance of up to 14 hours counts: with old
        // starts 3 and 5 hours earlier, the vote goes to a shift of 3.
        bool same = false;
        int64_t shift = 0;
        for (int64_t s : it->second) {
            const int64_t d = e.start().seconds() - s;
            if (d == 0)
                same = true;
            else if (d % kHour == 0 && std::llabs(d) <= 14 * kHour && (shift == 0 || std::llabs(d) < std::llabs(shift)))
                shift = d;
        }
        // Positive shifts mean the programme now starts later.
        if (!same && shift != 0)
            ++votes[shift / kHour];
    }
    auto best =
        std::max_element(votes.begin(), votes.end(), [](const auto& a, const auto& b) { return a.second < b.second; });
    // The share is taken of all proposed programmes, including those without a counterpart. Of 40,
    // 20 votes for one shift are enough and 19 are not. The minimum of 3 keeps a very small feed
    // from failing over one or two moves.
    const bool shifted = best != votes.end() && best->second >= 3 && best->second * 2 >= in.proposed.size();
    if (!shifted)
        return result("tz_shift", true, "");
    return result("tz_shift", false,
                  count(best->second, "programme moved", "programmes moved") + " by " + std::to_string(best->first)
                      + " hours.");
}

epg::CheckResult placeholders(const CheckInput& in)
{
    // The entries must be in lower case, because equalsIgnoringCase lowers only the title. The
    // whole trimmed title has to match, so a longer title that merely contains one of these words
    // passes.
    static const std::vector<std::string_view> words = {"tba",
                                                        "tbc",
                                                        "tbd",
                                                        "to be announced",
                                                        "to be confirmed",
                                                        "to be determined",
                                                        "programme",
                                                        "program",
                                                        "no title",
                                                        "untitled",
                                                        "n/a",
                                                        "none",
                                                        "title"};
    // Lowered once here for the same comparison. A title that only repeats the channel's name also
    // counts as a placeholder.
    std::string channel(trim(in.channelName));
    std::transform(channel.begin(), channel.end(), channel.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    size_t found = 0;
    const epg::Event* first = nullptr;
    for (const auto& e : in.proposed) {
        bool placeholder = false;
        for (const auto& [lang, text] : e.title()) {
            const std::string_view t = trim(text);
            // Blank titles are left to titlesPresent.
            if (t.empty())
                continue;
            if ((!channel.empty() && equalsIgnoringCase(t, channel))
                || std::any_of(words.begin(), words.end(),
                               [&](std::string_view w) { return equalsIgnoringCase(t, w); }))
                placeholder = true;
        }
        // One placeholder in any language marks the programme, and it is counted once however many
        // languages have one.
        if (placeholder) {
            ++found;
            if (!first)
                first = &e;
        }
    }
    if (!found)
        return result("placeholder_titles", true, "");
    return result("placeholder_titles", false,
                  count(found, "title is a placeholder", "titles are placeholders") + "; the first is " + where(*first)
                      + ".");
}

epg::CheckResult maxChange(const CheckInput& in)
{
    // True when the current guide has a programme that overlaps the next 24 hours, including one
    // already running.
    bool hadGuide = false;
    for (const auto& e : in.current)
        if (e.end().seconds() > in.now && e.start().seconds() < in.now + 24 * kHour)
            hadGuide = true;
    // Rounded for the text only, 0.256 becoming 26%. The verdict uses the exact fraction, so the
    // shown figure can equal the limit although the check fails.
    const int percent = int(in.changedFraction24h * 100.0 + 0.5);
    // Filling an empty day would count as a large change, so a channel without a guide for that
    // time passes.
    if (!hadGuide)
        return result("max_change", true, "Nothing was scheduled for the next 24 hours before.");
    const bool ok = in.changedFraction24h <= kMaxChangeFraction;
    return result("max_change", ok, std::to_string(percent) + "% of the next 24 hours changes.");
}

epg::CheckResult titlesPresent(const CheckInput& in)
{
    size_t missing = 0;
    const epg::Event* first = nullptr;
    for (const auto& e : in.proposed) {
        // Empty only when the programme has no usable title in any language.
        if (titleOf(e).empty()) {
            ++missing;
            if (!first)
                first = &e;
        }
    }
    if (!missing)
        return result("titles_present", true, "");
    return result("titles_present", false,
                  count(missing, "programme has", "programmes have") + " no title; the first starts at "
                      + manilaText(first->start().seconds()) + ".");
}

epg::CheckResult durations(const CheckInput& in)
{
    size_t bad = 0;
    const epg::Event* first = nullptr;
    for (const auto& e : in.proposed) {
        const int64_t d = e.end().seconds() - e.start().seconds();
        // Exactly 1 minute and exactly 12 hours both pass; a programme that ends before it starts
        // has a negative length and is caught here too.
        if (d < 60 || d > 12 * kHour) {
            ++bad;
            if (!first)
                first = &e;
        }
    }
    if (!bad)
        return result("durations", true, "");
    return result("durations", false,
                  count(bad, "programme", "programmes") + " under 1 minute or over 12 hours; the first is "
                      + where(*first) + ".");
}

}  // namespace

std::string manilaText(int64_t unixSeconds)
{
    // Adds the fixed offset of 8 hours and then formats as if the result were UTC, which makes the
    // text independent of the server's own time zone. The value 0 becomes "1970-01-01 08:00".
    const time_t t = time_t(unixSeconds + 8 * kHour);
    std::tm tm{};
    gmtime_r(&t, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M", &tm);
    return buf;
}

std::vector<epg::CheckResult> runChecks(const CheckInput& in)
{
    // Only noOverlap depends on the order; the other checks read the feed as it came, so the first
    // programme they name is the first in feed order, not necessarily the earliest.
    const auto sorted = byStart(in.proposed);
    return {minAhead(in),  noOverlap(sorted), tzShift(in),  placeholders(in),
            maxChange(in), titlesPresent(in), durations(in)};
}

}  // namespace tavrel::server
