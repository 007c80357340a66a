#include "guide/layer_resolver.h"

#include <algorithm>
#include <map>

namespace tavrel::server {

ResolvedSchedule resolveSchedule(std::vector<veltrum::epg::v1::Event> events, int64_t from, int64_t to)
{
    std::map<int, std::vector<Interval>, std::greater<>> byLayer;
    for (const auto& e : events)
        byLayer[e.layer()].push_back({e.start().seconds(), e.end().seconds()});

    // Union of every layer above each layer, built from the top down.
    std::map<int, std::vector<Interval>> above;
    std::vector<Interval> higher;
    for (auto& [layer, spans] : byLayer) {
        above[layer] = higher;
        higher.insert(higher.end(), spans.begin(), spans.end());
        higher = unite(std::move(higher));
    }

    ResolvedSchedule out;
    for (auto& e : events) {
        const int64_t s = e.start().seconds();
        const int64_t en = e.end().seconds();
        if (en <= from || s >= to)
            continue;
        if (covers(above[e.layer()], s, en))
            continue;
        out.events.push_back(std::move(e));
    }
    std::sort(out.events.begin(), out.events.end(), [](const auto& a, const auto& b) {
        if (a.layer() != b.layer())
            return a.layer() < b.layer();
        if (a.start().seconds() != b.start().seconds())
            return a.start().seconds() < b.start().seconds();
        return a.id() < b.id();
    });
    std::vector<Interval> shown;
    for (const auto& e : out.events)
        shown.push_back({e.start().seconds(), e.end().seconds()});
    out.gaps = holes(unite(std::move(shown)), from, to);
    return out;
}

}  // namespace tavrel::server
