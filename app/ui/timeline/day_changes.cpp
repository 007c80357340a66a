/*
 * Collects the strips where two pictures of a day differ. Each changed item adds both its old and
 * its new place, so the old pixels are wiped as well as the new ones drawn.
 */
#include "ui/timeline/day_changes.h"

#include <cmath>

QRegion dayChanges(const DayPicture& before, const DayPicture& after, int width)
{
    QRegion region;
    // Widens to whole pixels with a margin for rounding: top 10.6 and height 20.2 give rows 9 to
    // 32, around an item that ends at 30.8.
    const auto strip = [width](qreal top, qreal height) {
        return QRect(0, int(std::floor(top)) - 1, width, int(std::ceil(height)) + 3);
    };
    // Blocks are paired by position, so one inserted early shifts the later ones and they count as
    // changed too.
    const qsizetype blocks = std::max(before.blocks.size(), after.blocks.size());
    for (qsizetype i = 0; i < blocks; ++i) {
        const DayBlock* was = i < before.blocks.size() ? &before.blocks.at(i) : nullptr;
        const DayBlock* is = i < after.blocks.size() ? &after.blocks.at(i) : nullptr;
        if (was && is && was->looksLike(*is))
            continue;
        if (was)
            region += strip(was->top, was->height);
        if (is)
            region += strip(is->top, is->height);
    }
    const auto sameBands = [](const QList<TimelineGeometry::Band>& a, const QList<TimelineGeometry::Band>& b) {
        if (a.size() != b.size())
            return false;
        for (qsizetype i = 0; i < a.size(); ++i)
            if (a.at(i).top != b.at(i).top || a.at(i).height != b.at(i).height)
                return false;
        return true;
    };
    if (!sameBands(before.gaps, after.gaps)) {
        for (const TimelineGeometry::Band& band : before.gaps)
            region += strip(band.top, band.height);
        for (const TimelineGeometry::Band& band : after.gaps)
            region += strip(band.top, band.height);
    }
    if (before.nowY != after.nowY) {
        if (before.nowY)
            region += strip(*before.nowY, TimelineGeometry::nowLineThickness);
        if (after.nowY)
            region += strip(*after.nowY, TimelineGeometry::nowLineThickness);
    }
    return region;
}
