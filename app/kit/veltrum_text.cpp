/*
 * Builds text styles out of the platform's font, a pixel size, a weight, a letter spacing and a
 * palette colour, and measures and draws single lines with them. The named styles all pass through
 * make, which takes its font from uiFont and so from sized. A style is a plain value that copies
 * its colour, so it must be built again after the palette changes.
 */
#include "kit/veltrum_text.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QPainter>

namespace {

// Font pixel sizes are whole numbers, so the request is rounded: 12.4 gives 12 and 12.5 gives 13.
QFont sized(QFont font, qreal pixelSize)
{
    // Pixel sizes keep the Mac proportions on screens whose point is not one pixel.
    font.setPixelSize(qRound(pixelSize));
    font.setUnderline(false);
    font.setStrikeOut(false);
    font.setOverline(false);
    font.setStyleStrategy(QFont::PreferAntialias);
    return font;
}

VeltrumTextStyle make(qreal size, QFont::Weight weight, qreal letterSpacing, QColor color)
{
    VeltrumTextStyle style;
    style.font = VeltrumText::uiFont(size);
    style.font.setWeight(weight);
    style.font.setLetterSpacing(QFont::AbsoluteSpacing, letterSpacing);
    style.color = color;
    // Taken from the requested size, not the rounded font size: 13 gives 16.25. withSize repeats
    // the factor and must stay in step.
    style.lineHeight = 1.25 * size;
    return style;
}

QFont::Weight baseWeight()
{
    return QFont::Normal;
}

}  // namespace

VeltrumTextStyle VeltrumTextStyle::withColor(QColor c) const
{
    VeltrumTextStyle s = *this;
    s.color = c;
    return s;
}

VeltrumTextStyle VeltrumTextStyle::withWeight(QFont::Weight w) const
{
    VeltrumTextStyle s = *this;
    s.font.setWeight(w);
    return s;
}

// Weight and letter spacing carry over. The spacing is absolute, so -0.1 px stays -0.1 px at the
// new size.
VeltrumTextStyle VeltrumTextStyle::withSize(qreal px) const
{
    VeltrumTextStyle s = *this;
    s.font.setPixelSize(qRound(px));
    s.lineHeight = 1.25 * px;
    return s;
}

qreal VeltrumTextStyle::width(const QString& text) const
{
    return QFontMetricsF(font).horizontalAdvance(text);
}

void VeltrumTextStyle::draw(QPainter& painter, const QRectF& box, const QString& text, Qt::Alignment align) const
{
    const QFontMetricsF metrics(font);
    // Text that fits comes back unchanged; save and restore leave the caller's pen and font as
    // they were.
    const QString shown = metrics.elidedText(text, Qt::ElideRight, box.width());
    painter.save();
    painter.setFont(font);
    painter.setPen(color);
    painter.drawText(box, int(align) | Qt::TextSingleLine, shown);
    painter.restore();
}

namespace VeltrumText {

QFont uiFont(qreal pixelSize)
{
    return sized(QFontDatabase::systemFont(QFontDatabase::GeneralFont), pixelSize);
}

QFont fixedFont(qreal pixelSize)
{
    return sized(QFontDatabase::systemFont(QFontDatabase::FixedFont), pixelSize);
}

VeltrumTextStyle body(const VeltrumPalette& palette, std::optional<QColor> color, std::optional<QFont::Weight> weight)
{
    return make(13, weight.value_or(baseWeight()), -0.1, color.value_or(palette.text));
}

VeltrumTextStyle headline(const VeltrumPalette& palette)
{
    return make(15, QFont::DemiBold, -0.1, palette.text);
}

VeltrumTextStyle title(const VeltrumPalette& palette)
{
    return make(22, QFont::Bold, 0.2, palette.text);
}

VeltrumTextStyle caption(const VeltrumPalette& palette, std::optional<QColor> color)
{
    return make(11, baseWeight(), -0.1, color.value_or(palette.secondaryText));
}

VeltrumTextStyle secondary(const VeltrumPalette& palette)
{
    return make(13, baseWeight(), -0.1, palette.secondaryText);
}

}  // namespace VeltrumText
