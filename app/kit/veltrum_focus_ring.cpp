/*
 * Strokes a focus ring along the inside edge of a box and leaves the painter's state as it was.
 */
#include "kit/veltrum_focus_ring.h"

#include "kit/veltrum_palette.h"

#include <QPainter>

void veltrumPaintFocusRing(QPainter& painter, const QRectF& box, qreal radius, const VeltrumPalette& palette)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // A control painted faded still gets a ring at full strength.
    painter.setOpacity(1);
    painter.setPen(QPen(palette.accent, 2));
    painter.setBrush(Qt::NoBrush);
    // Insetting by 1 px makes the 2 px stroke end at the box's edge; a radius of 0 stays 0 instead
    // of going negative.
    painter.drawRoundedRect(box.adjusted(1, 1, -1, -1), std::max<qreal>(0, radius - 0.5),
                            std::max<qreal>(0, radius - 0.5));
    painter.restore();
}
