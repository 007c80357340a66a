/*
 * Paints the hour labels beside the day columns. The hour height comes from the TimelineGeometry
 * that the grid also uses, so labels and columns keep the same scale.
 */
#include "ui/timeline/hour_gutter.h"

#include <QPainter>

#include "kit/veltrum_text.h"
#include "kit/veltrum_theme.h"

HourGutter::HourGutter(TimelineGeometry geometry, QWidget* parent)
    : QWidget(parent)
    , m_geometry(std::move(geometry))
{
}

QSize HourGutter::sizeHint() const
{
    return QSize(TimelineGeometry::gutterWidth, int(m_geometry.columnHeight()));
}

// Label h: top at h × hour height − 7 px, right edge 6 px inside the gutter.
void HourGutter::paintEvent(QPaintEvent*)
{
    const VeltrumPalette& p = VeltrumTheme::of(this);
    QPainter painter(this);
    const VeltrumTextStyle style = VeltrumText::caption(p, p.secondaryText).withSize(11);
    const qreal right = width() - 6;
    // Hour 0 is skipped, as its label would start at -7 px, above the widget's top edge.
    for (int h = 1; h < 24; ++h) {
        const qreal top = h * m_geometry.hourHeight() - 7;
        style.draw(painter, QRectF(0, top, right, style.lineHeight), TimelineGeometry::hourLabel(h),
                   Qt::AlignRight | Qt::AlignTop);
    }
}
