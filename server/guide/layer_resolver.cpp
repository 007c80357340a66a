#include "guide/layer_resolver.h"

#include <algorithm>
#include <array>

namespace tavrel::server {

namespace {
constexpr int kLayers = 5;  // LAYER_UNSPECIFIED .. LAYER_OVERRIDE

int layerOf(const EventRow& e)
{
    return e.layer >= 0 && e.layer < kLayers ? e.layer : 0;
}
}  // namespace

Resolution resolveLayers(const std::vector<EventRow>& rows, int64_t from, int64_t to)
{
    // Each layer's programmes in drawing order: start, then id. Rows mostly come by start
    // already, so the sort is usually skipped.
    const auto drawnFirst = [&](size_t x, size_t y) {
        const auto& a = rows[x];
        const auto& b = rows[y];
        return a.start != b.start ? a.start < b.start : a.id < b.id;
    };
    std::array<std::vector<size_t>, kLayers> byLayer;
    for (size_t i = 0; i < rows.size(); ++i)
        byLayer[layerOf(rows[i])].push_back(i);
    for (auto& layer : byLayer)
        if (!std::is_sorted(layer.begin(), layer.end(), drawnFirst))
            std::sort(layer.begin(), layer.end(), drawnFirst);

    // From the top layer down, each programme against the union of the layers above it.
    std::array<std::vector<size_t>, kLayers> shown;
    std::vector<Interval> above;
    std::vector<Interval> drawn;  // union of everything shown
    for (int layer = kLayers - 1; layer >= 0; --layer) {
        std::vector<Interval> spans, shownSpans;
        spans.reserve(byLayer[layer].size());
        for (size_t i : byLayer[layer]) {
            const auto& e = rows[i];
            spans.push_back({e.start, e.end});
            if (e.end <= from || e.start >= to || covers(above, e.start, e.end))
                continue;
            shown[layer].push_back(i);
            shownSpans.push_back({e.start, e.end});
        }
        if (!spans.empty() && layer > 0)
            above = unite(above, spans);
        if (!shownSpans.empty())
            drawn = unite(drawn, shownSpans);
    }

    Resolution out;
    for (const auto& layer : shown)
        out.shown.insert(out.shown.end(), layer.begin(), layer.end());
    out.gaps = holes(drawn, from, to);
    return out;
}

}  // namespace tavrel::server
