#pragma once

#include "kit/veltrum_table.h"

#include <QList>
#include <QStyle>

// The narrowest `table` should get with `columns`, for a table beside a side pane: each
// fixed column at its width, each flexible column `perShare` px for every share of its
// flex, and the vertical scroll bar.
template <class T>
int veltrumTableMinimumWidth(const VeltrumTable* table, const QList<VeltrumColumn<T>>& columns, int perShare)
{
    int width = table->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    for (const VeltrumColumn<T>& column : columns)
        width += column.width.value_or(column.flex * perShare);
    return width;
}
