/*
 * Shows one option out of a list in a fixed-width box and reports a different choice through a
 * handler. Clicks, keys and screen readers lead to open(), which builds a menu whose entries call
 * the handler; typing a letter calls it without a menu. The box never changes its own value: the
 * owner answers with setValue(). The shown text and the ticked entry are both looked up from the
 * value, so options and value may be set in either order.
 */
#include "kit/veltrum_select.h"

#include "kit/veltrum_accessible.h"
#include "kit/veltrum_focus_ring.h"
#include "kit/veltrum_icon.h"
#include "kit/veltrum_menu.h"
#include "kit/veltrum_text.h"
#include "kit/veltrum_theme.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <cmath>

namespace {
//   ┌ 1 px separator, radius 6 ───────────────┐
//   │ 8 label (ellipsis) 6 [chevron 11] 8      │  5 px above and below
//   └──────────────────────────────────────────┘
constexpr int kPadX = 8;
constexpr int kPadY = 5;
constexpr int kChevron = 11;
constexpr int kGap = 6;
}  // namespace

namespace {
// A reader hears a combo box whose value is the shown option, and can open its menu.
class SelectAccessible : public QAccessibleWidget {
public:
    explicit SelectAccessible(QWidget* w)
        : QAccessibleWidget(w, QAccessible::ComboBox)
    {
    }
    VeltrumSelect* select() const { return static_cast<VeltrumSelect*>(widget()); }
    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Value)
            return select()->shownText();
        return QAccessibleWidget::text(t);
    }
    QStringList actionNames() const override { return {showMenuAction()}; }
    void doAction(const QString& name) override
    {
        // Without a handler open() returns at once, so a reader cannot get round the disabled
        // state.
        if (name == showMenuAction())
            select()->open();
    }
};
}  // namespace

VeltrumSelect::VeltrumSelect(int width, QWidget* parent)
    : QWidget(parent)
    , m_width(width)
{
    static const bool registered = [] {
        veltrumRegisterAccessible("VeltrumSelect",
                                  [](QObject* o) { return new SelectAccessible(static_cast<QWidget*>(o)); });
        return true;
    }();
    Q_UNUSED(registered);
    setFixedSize(sizeHint());
    setFocusPolicy(Qt::TabFocus);
    // Matches the missing handler; setOnChanged() enables the box, and disables it again when
    // given an empty function.
    setEnabled(false);
}

void VeltrumSelect::setOptions(Options options)
{
    m_options = std::move(options);
    update();
}

void VeltrumSelect::setValue(QVariant value)
{
    m_value = std::move(value);
    update();
}

void VeltrumSelect::setOnChanged(std::function<void(QVariant)> onChanged)
{
    m_onChanged = std::move(onChanged);
    setEnabled(bool(m_onChanged));
    update();
}

void VeltrumSelect::setPlaceholder(const QString& placeholder)
{
    m_placeholder = placeholder;
    update();
}

int VeltrumSelect::currentIndex() const
{
    for (int i = 0; i < m_options.size(); ++i) {
        if (m_options[i].first == m_value)
            return i;
    }
    // No match is a normal state, for example when the value is set before the options.
    return -1;
}

bool VeltrumSelect::showsPlaceholder() const
{
    // The first test matters when an option's own key is an invalid QVariant: currentIndex() would
    // find it, but the placeholder is shown all the same.
    return !m_value.isValid() || currentIndex() < 0;
}

QString VeltrumSelect::shownText() const
{
    // The placeholder test also guards the index, since currentIndex() may be -1.
    return showsPlaceholder() ? m_placeholder : m_options[currentIndex()].second;
}

QSize VeltrumSelect::sizeHint() const
{
    const qreal line = VeltrumText::body(VeltrumTheme::of(this)).lineHeight;
    // The extra 2 is the border above and below, so a 17 px line gives 17 + 10 + 2 = 29.
    return {m_width, int(std::ceil(line)) + 2 * kPadY + 2};
}

void VeltrumSelect::paintEvent(QPaintEvent*)
{
    const VeltrumPalette& p = VeltrumTheme::of(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(p.separator, 1));
    painter.setBrush(isEnabled() ? p.control : p.surface);
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
    const QColor textColour = showsPlaceholder() || !isEnabled() ? p.tertiaryText : p.text;
    // In a 200 px box this runs from 9 to 191. The chevron takes 180 to 191 and the label gets 182
    // - 6 - 11 = 165, ending at 174.
    const QRectF inner = QRectF(rect()).adjusted(1 + kPadX, 1 + kPadY, -1 - kPadX, -1 - kPadY);
    VeltrumText::body(p, textColour)
        .draw(painter, QRectF(inner.left(), 0, inner.width() - kGap - kChevron, height()), shownText());
    VeltrumIcon::paint(painter, QRectF(inner.right() - kChevron, (height() - kChevron) / 2.0, kChevron, kChevron),
                       VeltrumIconRole::chevronDown, kChevron, p.secondaryText);
    if (hasFocus())
        veltrumPaintFocusRing(painter, QRectF(rect()), 6, p);
}

void VeltrumSelect::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Space:
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Down:
        event->accept();
        open();
        return;
    default:
        break;
    }
    // Keys without printable text, such as Escape or the function keys, go to the base class, so
    // that a parent can still act on them. Space never gets here.
    const QString typed = event->text().trimmed();
    if (typed.isEmpty() || !typed.at(0).isPrint() || !m_onChanged || m_options.isEmpty()) {
        QWidget::keyPressEvent(event);
        return;
    }
    event->accept();
    const int n = int(m_options.size());
    const int from = currentIndex();
    for (int k = 1; k <= n; ++k) {
        // The search starts after the current option, wraps, and comes to the current one last:
        // with 4 options and index 2 it visits 3, 0, 1, 2. Adding n keeps the sum from going
        // negative, and an index of -1 starts at 0. Repeating a letter thus steps through its
        // matches once the owner sets each value.
        const int i = (from + k + n) % n;
        if (m_options[i].second.startsWith(typed, Qt::CaseInsensitive)) {
            // When the current option is the only match, the key is used up and nothing is
            // reported.
            if (i != from)
                m_onChanged(m_options[i].first);
            return;
        }
    }
}

void VeltrumSelect::focusInEvent(QFocusEvent* event)
{
    update();
    QWidget::focusInEvent(event);
}

void VeltrumSelect::focusOutEvent(QFocusEvent* event)
{
    update();
    QWidget::focusOutEvent(event);
}

void VeltrumSelect::mouseReleaseEvent(QMouseEvent* event)
{
    // A release outside the box does not open the menu, so a press can be cancelled by dragging
    // away.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        open();
}

void VeltrumSelect::open()
{
    if (!m_onChanged)
        return;
    QList<VeltrumMenuItem> items;
    const int current = currentIndex();
    // An entry may be chosen after the select has been destroyed, and the guarded pointer is then
    // null.
    QPointer<VeltrumSelect> self(this);
    for (int i = 0; i < m_options.size(); ++i) {
        // Copied into the callback, which stays valid if setOptions() replaces the list while the
        // menu is open.
        const QVariant key = m_options[i].first;
        items.append({m_options[i].second,
                      [self, key] {
                          if (self && self->m_onChanged)
                              self->m_onChanged(key);
                      },
                      i == current ? std::optional(VeltrumIconRole::checkmark) : std::nullopt});
    }
    // The menu's corner is given in window coordinates, 2 px below the box, along with the box's
    // width.
    showVeltrumMenu(this, items, mapTo(window(), QPoint(0, height() + 2)), width());
}
