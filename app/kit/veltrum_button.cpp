/*
 * Implements a push button that paints itself and runs a stored handler. Whether it can be pressed
 * follows from two facts, having a handler and not being busy, which refreshEnabled turns into the
 * enabled state, focus policy and cursor. The setters store a value and then ask for a new layout,
 * a repaint or both. sizeHint and paintEvent work out the same run of spinner or icon followed by
 * label, so a change to the spacing in one has to be matched in the other.
 */
#include "kit/veltrum_button.h"

#include "kit/veltrum_icon.h"
#include "kit/veltrum_spinner.h"
#include "kit/veltrum_text.h"
#include "kit/veltrum_theme.h"

#include <QEnterEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <cmath>

namespace {
constexpr int kRadius = 6;
constexpr int kIconSize = 14;
constexpr int kIconGap = 5;
constexpr int kSpinnerRadius = 6;
constexpr int kSpinnerGap = 6;
}  // namespace

VeltrumButton::VeltrumButton(const QString& label, std::function<void()> onPressed, VeltrumButtonKind kind,
                             QWidget* parent)
    : QAbstractButton(parent)
    , m_onPressed(std::move(onPressed))
    , m_kind(kind)
    , m_spin(new QTimer(this))
{
    setText(label);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAttribute(Qt::WA_Hover);
    // Connected once; the handler is looked up at each click, so setOnPressed can swap it without
    // reconnecting.
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (m_onPressed && !m_busy)
            m_onPressed();
    });
    // The timer only asks for repaints; the spinner itself is drawn by paintEvent.
    connect(m_spin, &QTimer::timeout, this, qOverload<>(&QWidget::update));
    // Needed here too, because a button built without a handler must start out disabled.
    refreshEnabled();
}

void VeltrumButton::setIconLabel(const QString& label)
{
    setAccessibleName(label);
    setToolTip(label);
}

void VeltrumButton::setLabel(const QString& label)
{
    setText(label);
    updateGeometry();
    update();
}

void VeltrumButton::setIconRole(std::optional<VeltrumIconRole> icon)
{
    m_icon = icon;
    updateGeometry();
    update();
}

void VeltrumButton::setOnPressed(std::function<void()> onPressed)
{
    m_onPressed = std::move(onPressed);
    refreshEnabled();
}

void VeltrumButton::setKind(VeltrumButtonKind kind)
{
    // Bordered kinds are 2 px larger in each direction, so the kind affects the layout as well as
    // the colours.
    m_kind = kind;
    updateGeometry();
    update();
}

void VeltrumButton::setCompact(bool compact)
{
    m_compact = compact;
    updateGeometry();
    update();
}

void VeltrumButton::setBusy(bool busy)
{
    m_busy = busy;
    VeltrumSpinner::animate(m_spin, busy);
    // Comes after m_busy is stored, because the enabled state is worked out from it.
    // updateGeometry then follows, as the spinner takes a different width than the icon.
    refreshEnabled();
    updateGeometry();
}

void VeltrumButton::setEmphasised(bool emphasised)
{
    m_emphasised = emphasised;
    updateGeometry();
    update();
}

// Sets the same flag that real enter and leave events set, so the next of those overwrites it. A
// disabled button shows no hover look even with the flag set.
void VeltrumButton::showHoveredForPreview(bool hovered)
{
    m_hovered = hovered;
    update();
}

void VeltrumButton::refreshEnabled()
{
    // The only place that decides whether the button is enabled; call it after any change to
    // m_onPressed or m_busy.
    const bool enabled = m_onPressed && !m_busy;
    setEnabled(enabled);
    setFocusPolicy(enabled ? Qt::TabFocus : Qt::NoFocus);
    if (enabled) {
        setCursor(Qt::PointingHandCursor);
    } else {
        unsetCursor();
        // A button disabled under the pointer or in mid-press must not keep its hovered or pressed
        // look.
        m_hovered = false;
        setDown(false);
    }
    update();
}

bool VeltrumButton::bordered() const
{
    return m_kind == VeltrumButtonKind::secondary || m_kind == VeltrumButtonKind::destructive;
}

// Used for both measuring and drawing. A semibold label is wider, so measuring with another font
// would leave the size hint wrong for the text.
QFont VeltrumButton::labelFont() const
{
    QFont font = VeltrumText::body(VeltrumTheme::of(this)).font;
    if (m_emphasised)
        font.setWeight(QFont::DemiBold);
    return font;
}

QColor VeltrumButton::foreground(const VeltrumPalette& palette) const
{
    switch (m_kind) {
    case VeltrumButtonKind::primary:
        return palette.onAccent;
    case VeltrumButtonKind::secondary:
        return palette.text;
    case VeltrumButtonKind::destructive:
        return palette.danger;
    case VeltrumButtonKind::plain:
        return palette.accent;
    }
    return palette.text;
}

// For a secondary button with an icon and a label 40 px wide, the content is 14 + 5 + 40 = 59 px
// and the width 59 + 2 * (12 + 1) = 85 px. Height takes the taller of icon or spinner and text
// line, not their sum. Fractions round up so that the content is not cut.
QSize VeltrumButton::sizeHint() const
{
    //   ┌ border (1 px, bordered kinds only) ───────────────────┐
    //   │ pad │ [spinner 12 + 6 | icon 14 (+5)] label │ pad │   pad = 12 × 5, compact 8 × 3
    //   └────────────────────────────────────────────────────────┘
    const QSizeF pad = m_compact ? QSizeF(8, 3) : QSizeF(12, 5);
    const qreal border = bordered() ? 1 : 0;
    const VeltrumTextStyle style = VeltrumText::body(VeltrumTheme::of(this));
    qreal width = 0;
    qreal height = 0;
    const bool hasLabel = !text().isEmpty();
    if (m_busy) {
        width += 2 * kSpinnerRadius + kSpinnerGap;
        height = 2 * kSpinnerRadius;
    } else if (m_icon) {
        width += kIconSize + (hasLabel ? kIconGap : 0);
        height = kIconSize;
    }
    if (hasLabel) {
        width += QFontMetricsF(labelFont()).horizontalAdvance(text());
        height = std::max(height, style.lineHeight);
    }
    return {int(std::ceil(width + 2 * (pad.width() + border))), int(std::ceil(height + 2 * (pad.height() + border)))};
}

void VeltrumButton::paintEvent(QPaintEvent*)
{
    const VeltrumPalette& palette = VeltrumTheme::of(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Half a pixel in, so the 1 px border stroke stays inside the widget and falls on whole
    // pixels.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);

    QColor background;
    switch (m_kind) {
    case VeltrumButtonKind::primary:
        background = palette.accent;
        break;
    case VeltrumButtonKind::secondary:
    case VeltrumButtonKind::destructive:
        background = palette.control;
        break;
    case VeltrumButtonKind::plain:
        background = Qt::transparent;
        break;
    }
    QPainterPath shape;
    shape.addRoundedRect(box, kRadius, kRadius);
    painter.fillPath(shape, background);

    const bool enabled = isEnabled();
    // Pressed wins over hovered. The primary kind darkens its accent with black at about 20 % or
    // 10 %, while the others use the palette's own overlay colours.
    if (enabled && (m_hovered || isDown())) {
        QColor overlay;
        if (m_kind == VeltrumButtonKind::primary) {
            overlay = QColor(0, 0, 0, isDown() ? 51 : 26);
        } else {
            overlay = isDown() ? palette.pressed : palette.hover;
        }
        painter.fillPath(shape, overlay);
    }
    // The ring replaces the border instead of being drawn over it. Its 2 px pen needs a full pixel
    // of inset to stay inside the widget.
    if (enabled && hasFocus() && m_ringWanted) {
        painter.setPen(QPen(palette.accent, 2));
        painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), kRadius - 0.5, kRadius - 0.5);
    } else if (bordered()) {
        painter.setPen(QPen(palette.separator, 1));
        painter.drawPath(shape);
    }

    QColor fg = foreground(palette);
    // Multiplies the colour's own alpha, so a foreground that is already translucent fades in
    // proportion.
    if (!enabled)
        fg.setAlphaF(fg.alphaF() * 0.4f);

    // Content, centred as one run.
    const QFontMetricsF metrics(labelFont());
    const bool hasLabel = !text().isEmpty();
    qreal lead = 0;
    if (m_busy) {
        lead = 2 * kSpinnerRadius + (hasLabel ? kSpinnerGap : 0);
    } else if (m_icon) {
        lead = kIconSize + (hasLabel ? kIconGap : 0);
    }
    const qreal contentWidth = lead + (hasLabel ? metrics.horizontalAdvance(text()) : 0);
    // With the 85 px button and 59 px content of the sizeHint example, x is 13: the padding plus
    // the border. A wider button shares the extra space equally between both sides.
    qreal x = (width() - contentWidth) / 2;
    const qreal cy = height() / 2.0;
    if (m_busy) {
        VeltrumSpinner::paint(painter, QPointF(x + kSpinnerRadius, cy), kSpinnerRadius, fg);
    } else if (m_icon) {
        VeltrumIcon::paint(painter, QRectF(x, cy - kIconSize / 2.0, kIconSize, kIconSize), *m_icon, kIconSize, fg);
    }
    x += lead;
    if (hasLabel) {
        painter.setFont(labelFont());
        painter.setPen(fg);
        painter.drawText(QRectF(x, 0, width() - x, height()), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                         text());
    }
}

void VeltrumButton::enterEvent(QEnterEvent* event)
{
    // Entering a disabled button does not count as hovering.
    m_hovered = isEnabled();
    update();
    QAbstractButton::enterEvent(event);
}

void VeltrumButton::leaveEvent(QEvent* event)
{
    m_hovered = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void VeltrumButton::keyPressEvent(QKeyEvent* event)
{
    // click() emits clicked, so the keyboard runs the same handler as the mouse. Other keys, Space
    // among them, go to QAbstractButton.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && isEnabled()) {
        click();
        event->accept();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

void VeltrumButton::focusInEvent(QFocusEvent* event)
{
    // A window coming back or a surface closing restores the focus as it was.
    if (event->reason() != Qt::ActiveWindowFocusReason && event->reason() != Qt::PopupFocusReason) {
        // Tab turns the ring on and a mouse focus turns it off. For the two skipped reasons the
        // earlier answer stands, so a button that had its ring before the window was left shows it
        // again on return.
        m_ringWanted = event->reason() != Qt::MouseFocusReason;
    }
    QAbstractButton::focusInEvent(event);
}

void VeltrumButton::focusOutEvent(QFocusEvent* event)
{
    if (event->reason() != Qt::ActiveWindowFocusReason && event->reason() != Qt::PopupFocusReason) {
        // Must skip the same reasons as focusInEvent; otherwise the ring would be forgotten while
        // the window is inactive.
        m_ringWanted = false;
    }
    QAbstractButton::focusOutEvent(event);
}

void VeltrumButton::changeEvent(QEvent* event)
{
    // Also covers a button disabled through its parent, which does not pass through
    // refreshEnabled.
    if (event->type() == QEvent::EnabledChange && !isEnabled())
        m_hovered = false;
    QAbstractButton::changeEvent(event);
}
