/*
 * Turns a left-button drag into two callbacks, one at the press and one per move; the owner does
 * the resizing. Both callbacks are called unchecked, so neither may be empty.
 */
#include "kit/veltrum_split_divider.h"

#include "kit/veltrum_theme.h"

#include <QMouseEvent>
#include <QPainter>

VeltrumSplitDivider::VeltrumSplitDivider(std::function<void()> onDragStart, std::function<void(int)> onDrag,
                                         QWidget* parent)
    : QWidget(parent)
    , m_onDragStart(std::move(onDragStart))
    , m_onDrag(std::move(onDrag))
{
    setCursor(Qt::SplitHCursor);
}

void VeltrumSplitDivider::paintEvent(QPaintEvent*)
{
    QPainter(this).fillRect(QRect(width() / 2, 0, 1, height()), VeltrumTheme::of(this).separator);
}

void VeltrumSplitDivider::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    // Global coordinates, because the strip itself moves during the drag and local ones would
    // shift with it.
    m_startX = event->globalPosition().x();
    m_onDragStart();
}

void VeltrumSplitDivider::mouseMoveEvent(QMouseEvent* event)
{
    // Tests whether a start is stored, so a start at 0 counts.
    if (!m_startX) {
        event->ignore();
        return;
    }
    m_onDrag(qRound(event->globalPosition().x() - *m_startX));
}

void VeltrumSplitDivider::mouseReleaseEvent(QMouseEvent* event)
{
    if (!m_startX)
        event->ignore();
    m_startX.reset();
}
