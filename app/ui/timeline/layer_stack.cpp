/*
 * Works out which stretches of each programme stay visible under the layers above it. visibleParts
 * groups the spans by rank, uses merged to build the union of everything higher than each rank,
 * then cuts that union out of each span with minus.
 */
#include "ui/timeline/layer_stack.h"

#include <algorithm>

namespace {
// One slot for each value rank returns, 0 to 4; byRank and above are indexed by it.
constexpr int kRanks = 5;

// Sorted, disjoint spans: the union of `spans`.
QList<LayerStack::Span> merged(QList<LayerStack::Span> spans)
{
    std::sort(spans.begin(), spans.end(), [](const auto& a, const auto& b) { return a.start < b.start; });
    QList<LayerStack::Span> out;
    for (const LayerStack::Span& s : spans) {
        if (!out.isEmpty() && s.start <= out.last().end)
            out.last().end = std::max(out.last().end, s.end);
        else
            out.append(s);
    }
    return out;
}

// `span` less the sorted, disjoint `cover`.
QList<LayerStack::Span> minus(const LayerStack::Span& span, const QList<LayerStack::Span>& cover)
{
    QList<LayerStack::Span> out;
    qint64 from = span.start;
    // The first cover that ends after the span starts.
    auto it = std::upper_bound(cover.begin(), cover.end(), span.start,
                               [](qint64 t, const LayerStack::Span& c) { return t < c.end; });
    // For span 0 to 100 under covers 20 to 30 and 50 to 120, from moves 0, 30, 120 and the parts
    // are 0 to 20 and 30 to 50.
    for (; it != cover.end() && it->start < span.end; ++it) {
        if (it->start > from)
            out.append({from, it->start});
        from = std::max(from, it->end);
    }
    if (from < span.end)
        out.append({from, span.end});
    return out;
}
}  // namespace

int LayerStack::rank(epg::Layer layer)
{
    switch (layer) {
    case epg::LAYER_OVERRIDE:
        return 4;
    case epg::LAYER_CSV:
        return 3;
    case epg::LAYER_WEEKLY:
        return 2;
    case epg::LAYER_FEED:
        return 1;
    default:
        return 0;
    }
}

QList<QList<LayerStack::Span>> LayerStack::visibleParts(const QList<epg::Layer>& layers, const QList<Span>& spans)
{
    QList<Span> byRank[kRanks];
    for (qsizetype i = 0; i < spans.size() && i < layers.size(); ++i)
        byRank[rank(layers[i])].append(spans[i]);
    // above[r]: everything of a layer higher than r.
    QList<Span> above[kRanks];
    // Runs downwards because above[r] builds on above[r + 1]. The top rank's entry stays empty.
    for (int r = kRanks - 2; r >= 0; --r)
        above[r] = merged(above[r + 1] + byRank[r + 1]);

    QList<QList<Span>> out;
    out.reserve(spans.size());
    for (qsizetype i = 0; i < spans.size(); ++i) {
        // A span with no matching layer counts as rank 0, so any known layer covers it.
        const QList<Span>& cover = above[rank(i < layers.size() ? layers[i] : epg::LAYER_UNSPECIFIED)];
        out.append(cover.isEmpty() ? QList<Span>{spans[i]} : minus(spans[i], cover));
    }
    return out;
}
