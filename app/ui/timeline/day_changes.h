#pragma once

#include <optional>

#include <QList>
#include <QRegion>

#include "ui/timeline/day_block.h"
#include "ui/timeline/timeline_geometry.h"

// What a day column shows, as far as repainting cares.
struct DayPicture {
    QList<DayBlock> blocks;
    QList<TimelineGeometry::Band> gaps;
    std::optional<qreal> nowY;
};

// The part of a column `width` px wide to paint again when `before` gives way to `after`:
// full-width strips around each block that looks different, the old and new now line, and
// the gaps when they changed. Empty when nothing looks different.
QRegion dayChanges(const DayPicture& before, const DayPicture& after, int width);
