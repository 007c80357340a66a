/*
 * Draws a pill of caption text tinted by a tone, either as a widget or straight onto another
 * painter. The static measure and paint hold all the geometry; sizeHint and paintEvent only feed
 * them the stored text, tone and the theme found from the widget, so both uses look the same.
 */
#include "kit/veltrum_badge.h"

#include "kit/veltrum_text.h"
#include "kit/veltrum_theme.h"

#include <QPainter>
#include <cmath>

namespace {
//   ( 6 text 6 )   1 px above and below, radius 8, tone at 15 %
constexpr qreal kPadX = 6;
constexpr qreal kPadY = 1;
constexpr qreal kRadius = 8;

VeltrumTextStyle badgeStyle(const VeltrumPalette& palette, VeltrumTone tone)
{
    return VeltrumText::caption(palette, palette.toneColor(tone)).withWeight(QFont::DemiBold);
}
}  // namespace

VeltrumBadge::VeltrumBadge(const QString& text, VeltrumTone tone, QWidget* parent)
    : QWidget(parent)
    , m_text(text)
    , m_tone(tone)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void VeltrumBadge::setText(const QString& text)
{
    // The size policy is fixed, so a layout follows the new width only once updateGeometry
    // announces it. A change of tone leaves the size alone and needs just a repaint.
    m_text = text;
    updateGeometry();
    update();
}

void VeltrumBadge::setTone(VeltrumTone tone)
{
    m_tone = tone;
    update();
}

QSizeF VeltrumBadge::measure(const QString& text, const VeltrumPalette& palette)
{
    // Any tone would do here, since tone changes only the colour. A text 30 px wide gives a pill
    // of 30 + 2 * 6 = 42 px.
    const VeltrumTextStyle style = badgeStyle(palette, VeltrumTone::neutral);
    return {style.width(text) + 2 * kPadX, style.lineHeight + 2 * kPadY};
}

void VeltrumBadge::paint(QPainter& painter, QPointF topLeft, const QString& text, VeltrumTone tone,
                         const VeltrumPalette& palette)
{
    const QRectF box(topLeft, measure(text, palette));
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(veltrumWithAlpha(palette.toneColor(tone), 0.15));
    painter.drawRoundedRect(box, kRadius, kRadius);
    painter.restore();
    // Drawn after restore, so the pill's brush and missing pen do not reach the text; its box is 1
    // px wider than the measured text.
    badgeStyle(palette, tone).draw(painter, box.adjusted(kPadX, 0, -kPadX + 1, 0), text, Qt::AlignCenter);
}

QSize VeltrumBadge::sizeHint() const
{
    const QSizeF size = measure(m_text, VeltrumTheme::of(this));
    return {int(std::ceil(size.width())), int(std::ceil(size.height()))};
}

void VeltrumBadge::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    paint(painter, QPointF(0, (height() - measure(m_text, VeltrumTheme::of(this)).height()) / 2), m_text, m_tone,
          VeltrumTheme::of(this));
}
