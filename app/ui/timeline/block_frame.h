#pragma once

#include <optional>

#include <QColor>
#include <QHash>
#include <QPixmap>
#include <QRectF>
#include <QString>

class QPainter;

// The frame of a timeline block: a rounded fill, the layer stripe at the left and, for a
// programme in conflict, a danger border. The look is drawn by one routine; a block large
// enough is then copied from a small rendering of that look, its corners as they are and
// its one-pixel middle row and column stretched, since thousands of blocks are drawn at a
// time.
class BlockFrame {
public:
    struct Look {
        QColor stripe;
        QColor fill;
        std::optional<QColor> border;
    };

    static constexpr qreal radius = 4;
    static constexpr qreal stripeWidth = 3;
    static constexpr qreal borderWidth = 1.5;

    // Draws the frame of `look` into `box` (whole pixels); renderings are kept per look
    // and device pixel ratio.
    void paint(QPainter& painter, const QRectF& box, const Look& look, qreal dpr);
    // Forgets the renderings (the palette changed).
    void clear() { m_tiles.clear(); }

    // The look itself, drawn with paths into any box.
    static void draw(QPainter& painter, const QRectF& box, const Look& look);

private:
    QHash<QString, QPixmap> m_tiles;
};
