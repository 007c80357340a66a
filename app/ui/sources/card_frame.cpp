/*
 * Paints a rounded, bordered box in the theme's colours behind a padded column of child widgets.
 */
#include "ui/sources/card_frame.h"

#include <QPainter>
#include <QVBoxLayout>

#include "kit/veltrum_theme.h"

CardFrame::CardFrame(int padding, int radius, QWidget* parent)
    : QWidget(parent)
    , m_column(new QVBoxLayout(this))
    , m_radius(radius)
{
    m_column->setContentsMargins(padding, padding, padding, padding);
    m_column->setSpacing(6);
}

void CardFrame::paintEvent(QPaintEvent*)
{
    const VeltrumPalette& p = VeltrumTheme::of(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(p.separator, 1));
    painter.setBrush(p.surface);
    // Insetting by half a pixel centres the 1 px pen on whole pixels, so the border is neither
    // blurred nor cut off at the edge.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), m_radius, m_radius);
}
