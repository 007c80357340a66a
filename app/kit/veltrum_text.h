#pragma once

#include "kit/veltrum_palette.h"

#include <QColor>
#include <QFont>
#include <QRectF>
#include <QString>
#include <optional>

class QPainter;

// A resolved text style: font, colour and the line box height every line gets.
struct VeltrumTextStyle {
    QFont font;
    QColor color;
    qreal lineHeight = 0;

    VeltrumTextStyle withColor(QColor c) const;
    VeltrumTextStyle withWeight(QFont::Weight w) const;
    VeltrumTextStyle withSize(qreal px) const;

    qreal width(const QString& text) const;
    // Draws `text` on one line in `box`, elided at the end when it does not fit.
    void draw(QPainter& painter, const QRectF& box, const QString& text,
              Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter) const;
};

// The five text styles. Sizes are device-independent pixels, as on the Mac where a point
// of UI text is one pixel; the family is the platform's UI font.
namespace VeltrumText {
VeltrumTextStyle body(const VeltrumPalette& palette, std::optional<QColor> color = std::nullopt,
                      std::optional<QFont::Weight> weight = std::nullopt);
VeltrumTextStyle headline(const VeltrumPalette& palette);
VeltrumTextStyle title(const VeltrumPalette& palette);
VeltrumTextStyle caption(const VeltrumPalette& palette, std::optional<QColor> color = std::nullopt);
VeltrumTextStyle secondary(const VeltrumPalette& palette);

// The platform's UI font and its fixed-pitch font at a pixel size.
QFont uiFont(qreal pixelSize);
QFont fixedFont(qreal pixelSize);
}  // namespace VeltrumText
