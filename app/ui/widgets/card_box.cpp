/*
 * Paints a rounded, bordered background; the half-pixel inset keeps the 1 px border sharp and
 * inside the widget.
 */
#include "ui/widgets/card_box.h"

#include <QPainter>

#include "kit/veltrum_theme.h"

void CardBox::paintEvent(QPaintEvent*)
{
    const VeltrumPalette& p = VeltrumTheme::of(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(p.separator, 1));
    painter.setBrush(p.surface);
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
}
