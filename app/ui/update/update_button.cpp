/*
 * Draws a push button entirely by hand from the update palette, so its look does not depend on the
 * widget style. QAbstractButton supplies the clicking and the pressed state; the size follows from
 * the label alone, and the painting reads the enabled, pressed and focus states afresh each time.
 */
#include "ui/update/update_button.h"

#include <QEvent>
#include <QFontMetrics>
#include <QPainter>

#include "ui/update/update_palette.h"

namespace {
constexpr int kPadX = 14;
constexpr int kPadY = 6;
constexpr qreal kRadius = 6;
}  // namespace

UpdateButton::UpdateButton(const QString& label, bool primary, QWidget* parent)
    : QAbstractButton(parent)
    , m_primary(primary)
{
    setText(label);
    setAccessibleName(label);
    setFont(updateFont(13, QFont::Medium));
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize UpdateButton::sizeHint() const
{
    const QFontMetrics metrics(font());
    // A label 60 px wide and 16 px high gives 60 + 2 × 14 = 88 by 16 + 2 × 6 = 28.
    return QSize(metrics.horizontalAdvance(text()) + 2 * kPadX, metrics.height() + 2 * kPadY);
}

void UpdateButton::changeEvent(QEvent* event)
{
    // Qt sends this event also when an ancestor is enabled or disabled, so the cursor follows the
    // effective state.
    if (event->type() == QEvent::EnabledChange)
        setCursor(isEnabled() ? Qt::PointingHandCursor : Qt::ArrowCursor);
    QAbstractButton::changeEvent(event);
}

//  ╭──────────────────╮  radius 6, 1 px border
//  │ 14 ─ label ─ 14  │  6 px above and below the label
//  ╰──────────────────╯
void UpdateButton::paintEvent(QPaintEvent*)
{
    const UpdatePalette& p = UpdatePalette::current();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(isEnabled() ? (isDown() ? 0.8 : 1.0) : 0.45);
    // Half a pixel in, the 1 px border lies on whole pixels and is neither blurred nor cut off at
    // the edge.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(QPen(m_primary ? p.accent : p.border, 1));
    painter.setBrush(m_primary ? p.accent : p.card);
    painter.drawRoundedRect(box, kRadius, kRadius);
    painter.setPen(m_primary ? QColor(Qt::white) : p.text);
    painter.setFont(font());
    painter.drawText(rect(), Qt::AlignCenter, text());
    // Drawn last and at full opacity, so the ring covers the border and does not fade while the
    // button is pressed. Inset by 1, its 2 px pen stays inside the widget.
    if (hasFocus()) {
        painter.setOpacity(1.0);
        QColor ring = p.accent;
        ring.setAlphaF(0.5);
        painter.setPen(QPen(ring, 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), kRadius, kRadius);
    }
}
