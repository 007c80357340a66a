#include "guide/feed_diff.h"

#include <algorithm>
#include <map>

#include <google/protobuf/util/message_differencer.h>

#include "guide/intervals.h"

namespace epg = veltrum::epg::v1;

namespace tavrel::server {

namespace {
epg::Event contentOf(const epg::Event& e)
{
    epg::Event c = e;
    c.clear_id();
    c.clear_channel_id();
    c.clear_layer();
    c.clear_origin();
    c.clear_locked();
    c.clear_conflict();
    c.clear_version();
    return c;
}
}  // namespace

bool sameContent(const epg::Event& a, const epg::Event& b)
{
    return google::protobuf::util::MessageDifferencer::Equals(contentOf(a), contentOf(b));
}

bool sameChanges(const epg::RevisionDiff& a, const epg::RevisionDiff& b)
{
    auto same = [](const auto& x, const auto& y, auto equal) {
        return x.size() == y.size() && std::equal(x.begin(), x.end(), y.begin(), equal);
    };
    return same(a.added(), b.added(), [](const epg::Event& x, const epg::Event& y) { return sameContent(x, y); })
           && same(a.changed(), b.changed(),
                   [](const epg::EventChange& x, const epg::EventChange& y) {
                       return x.before().id() == y.before().id() && sameContent(x.after(), y.after());
                   })
           && same(a.removed(), b.removed(), [](const epg::Event& x, const epg::Event& y) { return x.id() == y.id(); });
}

FeedDiff diffFeed(const std::vector<epg::Event>& current, const std::vector<epg::Event>& proposed, int64_t now)
{
    FeedDiff out;
    std::map<int64_t, const epg::Event*> byStart;
    for (const auto& e : current)
        byStart[e.start().seconds()] = &e;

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
            change->mutable_after()->set_id(before.id());
            note(before);
            note(p);
        }
        byStart.erase(it);
    }
    for (const auto& [start, e] : byStart) {
        *out.diff.add_removed() = *e;
        note(*e);
    }
    const int64_t day = 24 * 3600;
    out.changedFraction24h = double(coveredSeconds(unite(std::move(touched)), now, now + day)) / double(day);
    return out;
}

}  // namespace tavrel::server
