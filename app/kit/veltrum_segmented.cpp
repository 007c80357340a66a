/*
 * Draws a row of equal segments with a thumb under the chosen one, and reports picks from the
 * mouse, the keyboard and screen readers. All three go through pick(), which only calls the
 * handler: the thumb moves when the owner answers with setValue(). The chosen index is not stored
 * but looked up from the value each time, so segments and value may be set in either order.
 * Painting, hit testing and the reader's part rectangles share segmentRect().
 */
#include "kit/veltrum_segmented.h"

#include "kit/veltrum_accessible.h"
#include "kit/veltrum_focus_ring.h"
#include "kit/veltrum_text.h"
#include "kit/veltrum_theme.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <cmath>

namespace {
//   track (radius 8, colour `pressed`), inset 2 px
//   ┌──────────────────────────────┐
//   │ ┌thumb─────┐                 │   every segment as wide as the widest label
//   │ │ 10 label │  10 label 10    │   + 10 px each side, 2 px above and below
//   │ └──────────┘                 │
//   └──────────────────────────────┘
constexpr int kInset = 2;
constexpr int kPadX = 10;
constexpr int kPadY = 2;
constexpr qreal kTrackRadius = 8;
constexpr qreal kThumbRadius = 6;
}  // namespace

// A reader hears a tab list whose value is the chosen segment, with one tab per segment.
class VeltrumSegmentedAccessible : public VeltrumAccessibleParts {
public:
    explicit VeltrumSegmentedAccessible(QWidget* w)
        : VeltrumAccessibleParts(w, QAccessible::PageTabList, QAccessible::PageTab)
    {
    }
    VeltrumSegmented* control() const { return static_cast<VeltrumSegmented*>(widget()); }
    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Value) {
            // A value that matches no segment is read as an empty string, since partName(-1) would
            // index outside the list.
            const int i = control()->selectedIndex();
            return i < 0 ? QString() : partName(i);
        }
        return VeltrumAccessibleParts::text(t);
    }
    int partCount() const override { return int(control()->segments().size()); }
    QString partName(int i) const override { return control()->segments().at(i).second; }
    QRect partRect(int i) const override { return control()->segmentRect(i); }
    QAccessible::State partState(int i) const override
    {
        QAccessible::State s;
        s.selectable = true;
        s.selected = i == control()->selectedIndex();
        // The control is never disabled as a widget when its handler is missing, so the focus
        // policy set by refreshEnabled() serves as the sign.
        s.disabled = control()->focusPolicy() == Qt::NoFocus;
        return s;
    }
    void pressPart(int i) override { control()->pick(i); }
};

VeltrumSegmented::VeltrumSegmented(QWidget* parent)
    : QWidget(parent)
{
    // A static local is initialised once, so the factory is registered with the first control and
    // not again for later ones.
    static const bool registered = [] {
        veltrumRegisterAccessible("VeltrumSegmented",
                                  [](QObject* o) { return new VeltrumSegmentedAccessible(static_cast<QWidget*>(o)); });
        return true;
    }();
    Q_UNUSED(registered);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // There is no handler yet, so the control starts out half transparent and out of the tab
    // order.
    refreshEnabled();
}

void VeltrumSegmented::pick(int index)
{
    // The range check lets callers pass an index that is out of date or -1, as the keyboard code
    // does for an empty list. m_value is left alone.
    if (index >= 0 && index < m_segments.size() && m_onChanged)
        m_onChanged(m_segments[index].first);
}

void VeltrumSegmented::setSegments(Segments segments)
{
    m_segments = std::move(segments);
    // The size policy is fixed, so the layout must ask for the size hint again when the labels
    // change. The value is kept even if it matches none of the new keys; the thumb is then not
    // drawn.
    updateGeometry();
    update();
}

void VeltrumSegmented::setValue(QVariant value)
{
    // Compared before the move below overwrites the old value. Setting the same value again
    // repaints but tells a screen reader nothing.
    const bool changed = value != m_value;
    m_value = std::move(value);
    update();
    if (changed && QAccessible::isActive()) {
        QAccessibleValueChangeEvent event(this, m_value);
        QAccessible::updateAccessibility(&event);
    }
}

void VeltrumSegmented::setOnChanged(std::function<void(QVariant)> onChanged)
{
    m_onChanged = std::move(onChanged);
    refreshEnabled();
}

void VeltrumSegmented::refreshEnabled()
{
    // Ignoring the pointer (rather than disabling) keeps the labels in their normal colour
    // under the half-transparent wash.
    setAttribute(Qt::WA_TransparentForMouseEvents, !m_onChanged);
    // TabFocus leaves out focus by click, so the focus ring does not appear when a segment is
    // clicked.
    setFocusPolicy(m_onChanged ? Qt::TabFocus : Qt::NoFocus);
    update();
}

// With duplicate keys the first one wins, so a later twin can be clicked but never shows the
// thumb.
int VeltrumSegmented::selectedIndex() const
{
    for (int i = 0; i < m_segments.size(); ++i) {
        if (m_segments[i].first == m_value)
            return i;
    }
    return -1;
}

qreal VeltrumSegmented::segmentWidth() const
{
    const VeltrumTextStyle style = VeltrumText::body(VeltrumTheme::of(this));
    qreal widest = 0;
    for (const auto& segment : m_segments)
        widest = std::max(widest, style.width(segment.second));
    // Rounded up before the padding is added, so that segments have a whole width and do not
    // drift: a widest label of 41.3 px gives 42 + 20 = 62.
    return std::ceil(widest) + 2 * kPadX;
}

QRect VeltrumSegmented::segmentRect(int index) const
{
    const qreal w = segmentWidth();
    // With 62 px segments, index 1 starts at 2 + 62 = 64. The index is not checked here.
    return QRectF(kInset + index * w, kInset, w, height() - 2 * kInset).toRect();
}

QSize VeltrumSegmented::sizeHint() const
{
    const VeltrumTextStyle style = VeltrumText::body(VeltrumTheme::of(this));
    const int h = int(std::ceil(style.lineHeight)) + 2 * kPadY + 2 * kInset;
    // Three segments of 62 px need 186 + 4 = 190 px, with the inset counted on both sides.
    return {int(segmentWidth() * m_segments.size()) + 2 * kInset, h};
}

void VeltrumSegmented::paintEvent(QPaintEvent*)
{
    const VeltrumPalette& palette = VeltrumTheme::of(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (!m_onChanged)
        painter.setOpacity(0.5);
    painter.setPen(Qt::NoPen);
    painter.setBrush(palette.pressed);
    painter.drawRoundedRect(QRectF(rect()), kTrackRadius, kTrackRadius);

    const int selected = selectedIndex();
    if (selected >= 0) {
        const QRectF thumb = segmentRect(selected);
        // A soft shadow under the thumb, then the thumb.
        painter.setBrush(QColor(0, 0, 0, palette.dark ? 40 : 22));
        // Moved down by half a pixel and grown by half a pixel on each side, so only a thin rim
        // shows once the thumb covers it.
        painter.drawRoundedRect(thumb.translated(0, 0.5).adjusted(-0.5, -0.5, 0.5, 0.5), kThumbRadius, kThumbRadius);
        painter.setBrush(palette.dark ? QColor::fromRgba(0xFF636366) : QColor(Qt::white));
        painter.drawRoundedRect(thumb, kThumbRadius, kThumbRadius);
    }
    const VeltrumTextStyle style = VeltrumText::body(palette);
    for (int i = 0; i < m_segments.size(); ++i) {
        // The chosen segment gets no pressed wash, as it would be painted over the thumb.
        if (i == m_pressed && i != selected) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(palette.hover);
            painter.drawRoundedRect(QRectF(segmentRect(i)), kThumbRadius, kThumbRadius);
        }
        style.draw(painter, QRectF(segmentRect(i)).adjusted(kPadX, 0, -kPadX, 0), m_segments[i].second,
                   Qt::AlignCenter);
    }
    if (hasFocus())
        veltrumPaintFocusRing(painter, QRectF(rect()), kTrackRadius, palette);
}

void VeltrumSegmented::keyPressEvent(QKeyEvent* event)
{
    const int n = int(m_segments.size());
    const int current = selectedIndex();
    // Arrows stop at the ends and do not wrap, and with nothing chosen they go to the first
    // segment. In an empty list Right gives 0, which pick() refuses, and End gives -1, which
    // equals the current index.
    int next = -1;
    switch (event->key()) {
    case Qt::Key_Left:
    case Qt::Key_Up:
        next = current < 0 ? 0 : std::max(0, current - 1);
        break;
    case Qt::Key_Right:
    case Qt::Key_Down:
        next = current < 0 ? 0 : std::min(n - 1, current + 1);
        break;
    case Qt::Key_Home:
        next = 0;
        break;
    case Qt::Key_End:
        next = n - 1;
        break;
    default:
        QWidget::keyPressEvent(event);
        return;
    }
    event->accept();
    // At either end the key is still accepted but nothing is reported, so the handler does not
    // hear the value it already has.
    if (next != current)
        pick(next);
}

void VeltrumSegmented::focusInEvent(QFocusEvent* event)
{
    update();
    QWidget::focusInEvent(event);
}

void VeltrumSegmented::focusOutEvent(QFocusEvent* event)
{
    update();
    QWidget::focusOutEvent(event);
}

void VeltrumSegmented::mousePressEvent(QMouseEvent* event)
{
    m_pressed = -1;
    for (int i = 0; i < m_segments.size(); ++i) {
        // A press on the 2 px inset hits no segment and leaves m_pressed at -1, which the release
        // then ignores.
        if (segmentRect(i).contains(event->position().toPoint()))
            m_pressed = i;
    }
    update();
}

void VeltrumSegmented::mouseReleaseEvent(QMouseEvent* event)
{
    // Copied first, because the pressed state must be gone before the handler runs and on every
    // way out.
    const int pressed = m_pressed;
    m_pressed = -1;
    update();
    // The release has to land on the segment that was pressed, so dragging off it cancels the
    // pick.
    if (pressed < 0 || !segmentRect(pressed).contains(event->position().toPoint()))
        return;
    pick(pressed);
}
