/*
 * Compares a new feed with the stored one and reports added, changed and removed programmes, plus
 * the share of the next 24 hours they affect. diffFeed pairs programmes by start second and uses
 * sameContent to tell a change from no change. sameChanges compares two finished diffs, again
 * through sameContent, so that ids given to added programmes play no part.
 */
#include "guide/feed_diff.h"

#include <algorithm>
#include <map>

#include "guide/intervals.h"

namespace epg = veltrum::epg::v1;

namespace tavrel::server {

namespace {
bool sameTime(const google::protobuf::Timestamp& a, const google::protobuf::Timestamp& b)
{
    return a.seconds() == b.seconds() && a.nanos() == b.nanos();
}

bool sameTexts(const google::protobuf::Map<std::string, std::string>& a,
               const google::protobuf::Map<std::string, std::string>& b)
{
    if (a.size() != b.size())
        return false;
    // With equal sizes, finding each entry of a in b is enough; b cannot hold an extra language.
    for (const auto& [lang, text] : a) {
        const auto it = b.find(lang);
        if (it == b.end() || it->second != text)
            return false;
    }
    return true;
}
}  // namespace

// Field by field rather than through reflection: a fetch compares every programme of the
// feed, and the generic comparison copies both messages and their maps each time.
bool sameContent(const epg::Event& a, const epg::Event& b)
{
    return sameTime(a.start(), b.start()) && sameTime(a.end(), b.end()) && a.genre() == b.genre()
           && a.min_age() == b.min_age() && a.rating() == b.rating() && a.series() == b.series()
           && a.season() == b.season() && a.episode() == b.episode() && a.live() == b.live() && a.crid() == b.crid()
           && sameTexts(a.title(), b.title()) && sameTexts(a.synopsis(), b.synopsis());
}

// Compares position by position, so the same programmes in another order count as different.
bool sameChanges(const epg::RevisionDiff& a, const epg::RevisionDiff& b)
{
    auto same = [](const auto& x, const auto& y, auto equal) {
        return x.size() == y.size() && std::equal(x.begin(), x.end(), y.begin(), equal);
    };
    return same(a.added(), b.added(), [](const epg::Event& x, const epg::Event& y) { return sameContent(x, y); })
           && same(a.changed(), b.changed(),
                   [](const epg::EventChange& x, const epg::EventChange& y) {
                       // The old programme is recognised by its id alone, the new one by what it
                       // says.
                       return x.before().id() == y.before().id() && sameContent(x.after(), y.after());
                   })
           && same(a.removed(), b.removed(), [](const epg::Event& x, const epg::Event& y) { return x.id() == y.id(); });
}

FeedDiff diffFeed(const std::vector<epg::Event>& current, const std::vector<epg::Event>& proposed, int64_t now)
{
    FeedDiff out;
    // The pointers lead into `current`, which stays unchanged while the map is in use.
    std::map<int64_t, const epg::Event*> byStart;
    for (const auto& e : current)
        byStart[e.start().seconds()] = &e;

    // Stretches of time affected by a difference. A change notes both the old and the new span: a
    // programme of 10:00 to 11:00 that now ends at 11:30 touches 90 minutes, 0.0625 of a day.
    std::vector<Interval> touched;
    auto note = [&](const epg::Event& e) { touched.push_back({e.start().seconds(), e.end().seconds()}); };

    for (const auto& p : proposed) {
        auto it = byStart.find(p.start().seconds());
        if (it == byStart.end()) {
            *out.diff.add_added() = p;
            note(p);
            continue;
        }
        const epg::Event& before = *it->second;
        if (!sameContent(before, p)) {
            auto* change = out.diff.add_changed();
            *change->mutable_before() = before;
            *change->mutable_after() = p;
            // The copy brought the feed's own id along; the stored one is put back so the
            // programme keeps its identity.
            change->mutable_after()->set_id(before.id());
            note(before);
            note(p);
        }
        // Matched programmes leave the map, whether changed or not, so what remains after the loop
        // is missing from the new feed.
        byStart.erase(it);
    }
    for (const auto& [start, e] : byStart) {
        *out.diff.add_removed() = *e;
        note(*e);
    }
    const int64_t day = 24 * 3600;
    // Uniting first counts overlapping spans once, which keeps the fraction between 0 and 1.
    out.changedFraction24h = double(coveredSeconds(unite(std::move(touched)), now, now + day)) / double(day);
    return out;
}

}  // namespace tavrel::server
