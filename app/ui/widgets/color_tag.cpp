/*
 * Paints one line of text over a pale rounded fill, taking both from a single colour. The size
 * hint and the painting get their font from the same method, which reads the theme on each call,
 * so the measured pill and the drawn text stay in step.
 */
#include "ui/widgets/color_tag.h"

#include <QFontMetricsF>
#include <QPainter>

#include "kit/veltrum_text.h"
#include "kit/veltrum_theme.h"

namespace {
//   ╭──────────────╮  radius 8, fill: colour at 18 %
//   │ 6 text     6 │  caption size, weight 600, in the colour; 1 px above and below
//   ╰──────────────╯
constexpr qreal kRadius = 8;
constexpr int kPadX = 6;
constexpr int kPadY = 1;
}  // namespace

ColorTag::ColorTag(const QString& text, QColor colour, QWidget* parent)
    : QWidget(parent)
    , m_text(text)
    , m_colour(colour)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void ColorTag::setColour(QColor colour)
{
    m_colour = colour;
    // A repaint is enough, as the colour plays no part in the size.
    update();
}

QFont ColorTag::font() const
{
    QFont f = VeltrumText::caption(VeltrumTheme::of(this)).font;
    f.setWeight(QFont::DemiBold);
    return f;
}

QSize ColorTag::sizeHint() const
{
    const QFontMetricsF metrics(font());
    // The width is rounded up so that a fraction of a pixel is not cut off: text 40.3 px wide
    // gives 41 + 2 * 6 = 53.
    return QSize(int(std::ceil(metrics.horizontalAdvance(m_text))) + 2 * kPadX,
                 int(std::ceil(metrics.height())) + 2 * kPadY);
}

void ColorTag::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(veltrumWithAlpha(m_colour, 0.18));
    painter.drawRoundedRect(QRectF(rect()), kRadius, kRadius);
    painter.setFont(font());
    painter.setPen(m_colour);
    painter.drawText(rect(), Qt::AlignCenter, m_text);
}
