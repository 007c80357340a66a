#include "guide/layer_resolver.h"

#include <algorithm>
#include <array>
#include <numeric>

namespace tavrel::server {

namespace {
constexpr int kLayers = 5;  // LAYER_UNSPECIFIED .. LAYER_OVERRIDE

int layerOf(const veltrum::epg::v1::Event& e)
{
    const int l = e.layer();
    return l >= 0 && l < kLayers ? l : 0;
}
}  // namespace

ResolvedSchedule resolveSchedule(std::vector<veltrum::epg::v1::Event> events, int64_t from, int64_t to)
{
    std::array<std::vector<Interval>, kLayers> byLayer;
    for (const auto& e : events)
        byLayer[layerOf(e)].push_back({e.start().seconds(), e.end().seconds()});

    // Union of every layer above each layer, built from the top down.
    std::array<std::vector<Interval>, kLayers> above;
    std::vector<Interval> higher;
    for (int layer = kLayers - 1; layer >= 0; --layer) {
        above[layer] = higher;
        if (!byLayer[layer].empty()) {
            higher.insert(higher.end(), byLayer[layer].begin(), byLayer[layer].end());
            higher = unite(std::move(higher));
        }
    }

    // Order indices, not messages: layer, then start, then id.
    std::vector<size_t> order;
    order.reserve(events.size());
    for (size_t i = 0; i < events.size(); ++i) {
        const auto& e = events[i];
        const int64_t s = e.start().seconds();
        const int64_t en = e.end().seconds();
        if (en <= from || s >= to || covers(above[layerOf(e)], s, en))
            continue;
        order.push_back(i);
    }
    std::sort(order.begin(), order.end(), [&](size_t x, size_t y) {
        const auto& a = events[x];
        const auto& b = events[y];
        if (layerOf(a) != layerOf(b))
            return layerOf(a) < layerOf(b);
        if (a.start().seconds() != b.start().seconds())
            return a.start().seconds() < b.start().seconds();
        return a.id() < b.id();
    });

    ResolvedSchedule out;
    out.events.reserve(order.size());
    std::vector<Interval> shown;
    shown.reserve(order.size());
    for (size_t i : order) {
        shown.push_back({events[i].start().seconds(), events[i].end().seconds()});
        out.events.push_back(std::move(events[i]));
    }
    out.gaps = holes(unite(std::move(shown)), from, to);
    return out;
}

}  // namespace tavrel::server
