#include "ui/timeline/block_frame.h"

#include <QPainter>
#include <QPainterPath>

namespace {
// The rendering: the corners (a pixel wider than the radius, so that they hold all of the
// inset border's curve), and one pixel of straight edge and fill between them.
constexpr int kCorner = int(BlockFrame::radius) + 1;
constexpr int kTile = 2 * kCorner + 1;

QString keyOf(const BlockFrame::Look& look, qreal dpr)
{
    return QStringLiteral("%1 %2 %3 %4")
        .arg(look.stripe.rgba())
        .arg(look.fill.rgba())
        .arg(look.border ? look.border->rgba() : 0)
        .arg(dpr);
}
}  // namespace

void BlockFrame::draw(QPainter& painter, const QRectF& box, const Look& look)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(box, radius, radius);
    painter.fillPath(shape, look.fill);
    painter.setClipPath(shape, Qt::IntersectClip);
    painter.fillRect(QRectF(box.left(), box.top(), stripeWidth, box.height()), look.stripe);
    if (look.border) {
        painter.setPen(QPen(*look.border, borderWidth));
        painter.setBrush(Qt::NoBrush);
        const qreal half = borderWidth / 2;
        painter.drawRoundedRect(box.adjusted(half, half, -half, -half), radius, radius);
    }
    painter.restore();
}

//   ┌ c ┬ 1 ┬ c ┐   the rendering, kTile px square; a box is built from its nine parts:
//   │ a │ b │ c │   a, c, g, i as they are; b and h stretched across, d and f down,
//   ├───┼───┼───┤   e (plain fill) over the middle
//   │ d │ e │ f │
//   ├───┼───┼───┤
//   │ g │ h │ i │
//   └───┴───┴───┘
void BlockFrame::paint(QPainter& painter, const QRectF& box, const Look& look, qreal dpr)
{
    if (box.width() < kTile || box.height() < kTile) {
        draw(painter, box, look);
        return;
    }
    const QString key = keyOf(look, dpr);
    auto tile = m_tiles.constFind(key);
    if (tile == m_tiles.constEnd()) {
        QPixmap pixmap(QSize(kTile, kTile) * dpr);
        pixmap.setDevicePixelRatio(dpr);
        pixmap.fill(Qt::transparent);
        QPainter tilePainter(&pixmap);
        draw(tilePainter, QRectF(0, 0, kTile, kTile), look);
        tilePainter.end();
        tile = m_tiles.insert(key, pixmap);
    }
    const qreal c = kCorner;
    const qreal xs[4] = {box.left(), box.left() + c, box.right() - c, box.right()};
    const qreal ys[4] = {box.top(), box.top() + c, box.bottom() - c, box.bottom()};
    const qreal sx[4] = {0, c, c + 1, kTile};
    for (int row = 0; row < 3; ++row) {
        for (int col = 0; col < 3; ++col) {
            const QRectF target(xs[col], ys[row], xs[col + 1] - xs[col], ys[row + 1] - ys[row]);
            const QRectF source(sx[col] * dpr, sx[row] * dpr, (sx[col + 1] - sx[col]) * dpr,
                                (sx[row + 1] - sx[row]) * dpr);
            painter.drawPixmap(target, *tile, source);
        }
    }
}
