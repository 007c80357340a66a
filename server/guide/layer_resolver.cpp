#include "guide/layer_resolver.h"

#include <algorithm>
#include <array>

namespace tavrel::server {

namespace {
constexpr int kLayers = 5;  // LAYER_UNSPECIFIED .. LAYER_OVERRIDE

int layerOf(const EventRow& e) { return e.layer >= 0 && e.layer < kLayers ? e.layer : 0; }
}  // namespace

Resolution resolveLayers(const std::vector<EventRow>& rows, int64_t from, int64_t to)
{
    std::array<std::vector<Interval>, kLayers> byLayer;
    for (const auto& e : rows)
        byLayer[layerOf(e)].push_back({e.start, e.end});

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

    Resolution out;
    out.shown.reserve(rows.size());
    for (size_t i = 0; i < rows.size(); ++i) {
        const auto& e = rows[i];
        if (e.end <= from || e.start >= to || covers(above[layerOf(e)], e.start, e.end))
            continue;
        out.shown.push_back(i);
    }
    std::sort(out.shown.begin(), out.shown.end(), [&](size_t x, size_t y) {
        const auto& a = rows[x];
        const auto& b = rows[y];
        if (layerOf(a) != layerOf(b))
            return layerOf(a) < layerOf(b);
        if (a.start != b.start)
            return a.start < b.start;
        return a.id < b.id;
    });

    std::vector<Interval> shown;
    shown.reserve(out.shown.size());
    for (size_t i : out.shown)
        shown.push_back({rows[i].start, rows[i].end});
    out.gaps = holes(unite(std::move(shown)), from, to);
    return out;
}

}  // namespace tavrel::server
