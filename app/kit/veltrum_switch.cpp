/*
 * Paints a switch and reports requests to flip it, from mouse, Space or a screen reader, through
 * one path: toggle. The value changes only in setValue, which the handler's owner is expected to
 * call. Whether a handler is set also decides the focus policy, the dimming and the state a reader
 * hears, so these stay in step.
 */
#include "kit/veltrum_switch.h"

#include "kit/veltrum_accessible.h"
#include "kit/veltrum_focus_ring.h"
#include "kit/veltrum_text.h"
#include "kit/veltrum_theme.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <cmath>

namespace {
constexpr int kBoxWidth = 42;
constexpr int kBoxHeight = 26;
constexpr int kLabelGap = 4;
// The Mac switch is 51 × 31 with a 27 px knob; scaled to fit the box.
constexpr qreal kScale = 42.0 / 51.0;
}  // namespace

// A reader hears a check box named by the label, checked when on, that it can toggle.
class VeltrumSwitchAccessible : public QAccessibleWidget {
public:
    explicit VeltrumSwitchAccessible(QWidget* w)
        : QAccessibleWidget(w, QAccessible::CheckBox)
    {
    }
    VeltrumSwitch* control() const { return static_cast<VeltrumSwitch*>(widget()); }
    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name && widget()->accessibleName().isEmpty())
            return control()->label();
        return QAccessibleWidget::text(t);
    }
    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.checkable = true;
        s.checked = control()->value();
        // setOnChanged ties the focus policy to the handler, so the policy can stand in for it
        // here. A new switch has no focus policy yet and so reads as disabled.
        s.disabled = control()->focusPolicy() == Qt::NoFocus;  // no handler
        return s;
    }
    QStringList actionNames() const override { return {toggleAction()}; }
    void doAction(const QString& name) override
    {
        if (name == toggleAction())
            control()->toggle();
    }
};

VeltrumSwitch::VeltrumSwitch(QWidget* parent)
    : QWidget(parent)
{
    static const bool registered = [] {
        veltrumRegisterAccessible("VeltrumSwitch",
                                  [](QObject* o) { return new VeltrumSwitchAccessible(static_cast<QWidget*>(o)); });
        return true;
    }();
    Q_UNUSED(registered);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

// Leaves m_value alone: if the owner declines the change, the switch simply stays as it was.
void VeltrumSwitch::toggle()
{
    if (m_onChanged)
        m_onChanged(!m_value);
}

void VeltrumSwitch::setValue(bool value)
{
    if (value != m_value && QAccessible::isActive()) {
        QAccessible::State changed;
        // Marks which state flag changed, not its new value, so it is true for switching off as
        // well.
        changed.checked = true;
        QAccessibleStateChangeEvent event(this, changed);
        // Stored before the event is sent, because a reader may answer by asking state() for the
        // value.
        m_value = value;
        QAccessible::updateAccessibility(&event);
    }
    m_value = value;
    update();
}

void VeltrumSwitch::setOnChanged(std::function<void(bool)> onChanged)
{
    m_onChanged = std::move(onChanged);
    // Without a handler Tab skips the switch, as Space would do nothing there.
    setFocusPolicy(m_onChanged ? Qt::TabFocus : Qt::NoFocus);
    update();
}

void VeltrumSwitch::setLabel(const QString& label)
{
    m_label = label;
    // The label is part of sizeHint, so the parent layout has to ask for the size again.
    updateGeometry();
    update();
}

QSize VeltrumSwitch::sizeHint() const
{
    if (m_label.isEmpty())
        return {kBoxWidth, kBoxHeight};
    const VeltrumTextStyle style = VeltrumText::body(VeltrumTheme::of(this));
    // A label 60.3 px wide gives 42 + 4 + 61 + 1 = 108.
    return {kBoxWidth + kLabelGap + int(std::ceil(style.width(m_label))) + 1, kBoxHeight};
}

void VeltrumSwitch::paintEvent(QPaintEvent*)
{
    const VeltrumPalette& palette = VeltrumTheme::of(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);

    // Scaled, the track is 42 × about 25.5 and the knob about 22.2, which leaves an inset of about
    // 1.6 on each side.
    const qreal w = 51 * kScale;
    const qreal h = 31 * kScale;
    const QRectF track((kBoxWidth - w) / 2, (kBoxHeight - h) / 2, w, h);
    painter.save();
    if (!m_onChanged)
        painter.setOpacity(0.5);
    painter.setPen(Qt::NoPen);
    painter.setBrush(m_value ? palette.accent : palette.pressed);
    painter.drawRoundedRect(track, h / 2, h / 2);
    const qreal knob = 27 * kScale;
    const qreal inset = (h - knob) / 2;
    const qreal x = m_value ? track.right() - inset - knob : track.left() + inset;
    const QRectF knobRect(x, track.top() + inset, knob, knob);
    // A faint shadow, one pixel lower and half a pixel larger than the knob, drawn first so that
    // the knob covers its middle.
    painter.setBrush(QColor(0, 0, 0, 40));
    painter.drawEllipse(knobRect.translated(0, 1).adjusted(-0.5, -0.5, 0.5, 0.5));
    painter.setBrush(Qt::white);
    painter.drawEllipse(knobRect);
    // Ends the dimming before the ring and label are drawn; the label shows a missing handler by
    // its colour instead.
    painter.restore();
    if (hasFocus())
        veltrumPaintFocusRing(painter, track.adjusted(-2, -2, 2, 2), h / 2 + 2, palette);

    if (!m_label.isEmpty()) {
        const VeltrumTextStyle style = VeltrumText::body(palette, m_onChanged ? palette.text : palette.tertiaryText);
        style.draw(painter, QRectF(kBoxWidth + kLabelGap, 0, width() - kBoxWidth - kLabelGap, height()), m_label);
    }
}

void VeltrumSwitch::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !m_onChanged)
        return;
    // Without a label only the box counts, even if the widget was made larger. Releasing outside
    // the area cancels the click.
    const QRect hit = m_label.isEmpty() ? QRect(0, 0, kBoxWidth, kBoxHeight) : rect();
    if (hit.contains(event->position().toPoint()))
        toggle();
}

void VeltrumSwitch::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Space && m_onChanged) {
        event->accept();
        toggle();
        return;
    }
    QWidget::keyPressEvent(event);
}

void VeltrumSwitch::focusInEvent(QFocusEvent* event)
{
    update();
    QWidget::focusInEvent(event);
}

void VeltrumSwitch::focusOutEvent(QFocusEvent* event)
{
    update();
    QWidget::focusOutEvent(event);
}
