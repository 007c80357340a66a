/*
 * Paints the row of day names above the grid. It takes its cell edges from columnLeft, as the grid
 * body does, and setNow records the column that paintEvent picks out as today.
 */
#include "ui/timeline/timeline_header.h"

#include <QPainter>

#include "kit/veltrum_text.h"
#include "kit/veltrum_theme.h"
#include "util/manila.h"

TimelineHeader::TimelineHeader(TimelineGeometry geometry, QWidget* parent)
    : QWidget(parent)
    , m_geometry(std::move(geometry))
{
    setFixedHeight(TimelineGeometry::headerHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void TimelineHeader::setNow(const QDateTime& now)
{
    const int today = m_geometry.columnOf(now);
    // Repeated calls within the same day cause no repaint.
    if (today != m_today) {
        m_today = today;
        update();
    }
}

QString TimelineHeader::dayText(int i) const
{
    return manila::fmtDayShort(m_geometry.dayStart(i));
}

QSize TimelineHeader::sizeHint() const
{
    // A week asks for 48 + 7 * 120 = 888 px.
    return QSize(TimelineGeometry::gutterWidth + 120 * m_geometry.days(), TimelineGeometry::headerHeight);
}

//   ┌ 48 ┬─ Mon 16 Nov ─┬─ Tue 17 Nov ─┬ … ┐ 26 px, day names centred, size 13
//   └────┴──────────────┴──────────────┴───┘ 1 px separator
void TimelineHeader::paintEvent(QPaintEvent*)
{
    const VeltrumPalette& p = VeltrumTheme::of(this);
    QPainter painter(this);
    const int h = height();
    painter.fillRect(QRect(0, h - 1, width(), 1), p.separator);
    for (int i = 0; i < m_geometry.days(); ++i) {
        // These edges match the body's because TimelineGrid insets the header by the scroll bar's
        // width.
        const int left = m_geometry.columnLeft(i, width());
        const int right = m_geometry.columnLeft(i + 1, width());
        const bool today = i == m_today;
        const VeltrumTextStyle style =
            VeltrumText::body(p, today ? p.accent : p.text, today ? QFont::Bold : QFont::Medium).withSize(13);
        // One pixel less than the full height keeps the text centred above the separator.
        style.draw(painter, QRectF(left, 0, right - left, h - 1), dayText(i), Qt::AlignCenter);
    }
}
