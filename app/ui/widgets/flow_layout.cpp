/*
 * A wrapping layout built on the QLayout interface. One routine does both the measuring and the
 * placing, so the height reported for a width is the height the items then take up. Items that
 * report themselves empty, as hidden widgets do, get no space in either the hints or the
 * arrangement.
 */
#include "ui/widgets/flow_layout.h"

#include <QWidget>

FlowLayout::FlowLayout(int itemSpacing, int lineSpacing, QWidget* parent)
    : QLayout(parent)
    , m_itemSpacing(itemSpacing)
    , m_lineSpacing(lineSpacing)
{
}

FlowLayout::~FlowLayout()
{
    // The layout owns its items. takeAt() removes each from the list before it is deleted and ends
    // the loop with nullptr once the list is empty.
    while (QLayoutItem* item = takeAt(0))
        delete item;
}

void FlowLayout::addItem(QLayoutItem* item)
{
    m_items.append(item);
}

QLayoutItem* FlowLayout::itemAt(int index) const
{
    // Qt walks a layout by index until it gets nullptr, so an index past the end is an ordinary
    // call.
    return index >= 0 && index < m_items.size() ? m_items.at(index) : nullptr;
}

QLayoutItem* FlowLayout::takeAt(int index)
{
    return index >= 0 && index < m_items.size() ? m_items.takeAt(index) : nullptr;
}

int FlowLayout::heightForWidth(int width) const
{
    return arrange(QRect(0, 0, width, 0), false);
}

void FlowLayout::setGeometry(const QRect& rect)
{
    QLayout::setGeometry(rect);
    arrange(rect, true);
}

QSize FlowLayout::sizeHint() const
{
    // One line holding everything.
    const QMargins m = contentsMargins();
    int width = 0;
    int height = 0;
    int shown = 0;
    for (QLayoutItem* item : m_items) {
        if (item->isEmpty())
            continue;
        const QSize hint = item->sizeHint();
        // The gap precedes every shown item but the first: widths 50, 60 and 70 with a spacing of
        // 12 give 204.
        width += hint.width() + (shown++ ? m_itemSpacing : 0);
        height = qMax(height, hint.height());
    }
    return {width + m.left() + m.right(), height + m.top() + m.bottom()};
}

QSize FlowLayout::minimumSize() const
{
    // Room for the widest and the tallest minimum, as each item may end up on a line of its own.
    const QMargins m = contentsMargins();
    QSize size;
    for (QLayoutItem* item : m_items)
        if (!item->isEmpty())
            size = size.expandedTo(item->minimumSize());
    return size + QSize(m.left() + m.right(), m.top() + m.bottom());
}

int FlowLayout::arrange(const QRect& rect, bool apply) const
{
    const QRect area = rect.marginsRemoved(contentsMargins());
    struct Placed {
        QLayoutItem* item;
        QSize size;
        int x;
    };
    // Lines are collected first and placed afterwards, because centring an item needs the height
    // of its complete line.
    QList<QList<Placed>> lines(1);
    int x = area.x();
    for (QLayoutItem* item : m_items) {
        if (item->isEmpty())
            continue;
        QSize size = item->sizeHint().boundedTo(item->maximumSize());
        // An item wider than the area is narrowed to it instead of running past the edge.
        size.setWidth(qMin(size.width(), area.width()));
        // QRect::right() is the last pixel inside, hence the + 1: in an area 200 wide from 0, an
        // item at 120 stays if it is 80 wide and wraps if it is 81. The first item of a line never
        // wraps.
        if (!lines.last().isEmpty() && x + size.width() > area.right() + 1) {
            lines.append(QList<Placed>());
            x = area.x();
        }
        lines.last().append({item, size, x});
        x += size.width() + m_itemSpacing;
    }
    int y = area.y();
    bool first = true;
    for (const QList<Placed>& line : lines) {
        // Only happens when nothing is shown; the result is then just the margins.
        if (line.isEmpty())
            continue;
        int lineHeight = 0;
        for (const Placed& p : line)
            lineHeight = qMax(lineHeight, p.size.height());
        if (!first)
            y += m_lineSpacing;
        first = false;
        if (apply)
            for (const Placed& p : line)
                p.item->setGeometry(QRect(QPoint(p.x, y + (lineHeight - p.size.height()) / 2), p.size));
        y += lineHeight;
    }
    return y - area.y() + contentsMargins().top() + contentsMargins().bottom();
}
