/*
 * Paints and drives a tappable list row, for mouse, keyboard and screen reader alike. Clicks,
 * Return, Enter, Space and the accessible press action all end in tap, which runs the stored
 * callback. Hover, selection and focus are plain state that paintEvent reads, so whatever changes
 * them also asks for a repaint. Up and Down move the focus among sibling rows.
 */
#include "kit/veltrum_row.h"

#include "kit/veltrum_accessible.h"
#include "kit/veltrum_focus_ring.h"
#include "kit/veltrum_label.h"
#include "kit/veltrum_layout.h"
#include "kit/veltrum_theme.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>

namespace {
// Presents the row to assistive tools as one selectable list item. An accessible name or
// description set on the widget wins over the title and subtitle.
class RowAccessible : public QAccessibleWidget {
public:
    explicit RowAccessible(QWidget* w)
        : QAccessibleWidget(w, QAccessible::ListItem)
    {
    }
    // The cast holds because the factory is registered under the VeltrumRow class name only.
    const VeltrumRow* row() const { return static_cast<const VeltrumRow*>(widget()); }
    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name && widget()->accessibleName().isEmpty())
            return row()->title();
        if (t == QAccessible::Description && widget()->accessibleDescription().isEmpty())
            return row()->subtitle();
        return QAccessibleWidget::text(t);
    }
    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.selectable = true;
        s.selected = row()->isSelected();
        return s;
    }
    // The title and subtitle are the row's name and description, not parts of their own.
    int childCount() const override { return 0; }
    QAccessibleInterface* child(int) const override { return nullptr; }
    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString& name) override
    {
        if (name == pressAction())
            const_cast<VeltrumRow*>(row())->tap();
    }
};
}  // namespace

using namespace VeltrumLayout;

//   12 title (body)                    [trailing] 12    8 px above and below
//      subtitle (caption)
VeltrumRow::VeltrumRow(const QString& title, const QString& subtitle, QWidget* trailing, QWidget* parent)
    : QWidget(parent)
    , m_title(new VeltrumLabel(title))
    , m_subtitle(new VeltrumLabel(subtitle, VeltrumTextRole::caption))
{
    // A function-local static, so the factory is registered once, when the first row is built,
    // however many follow.
    static const bool registered = [] {
        veltrumRegisterAccessible("VeltrumRow", [](QObject* o) { return new RowAccessible(static_cast<QWidget*>(o)); });
        return true;
    }();
    Q_UNUSED(registered);
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
    // With the width ignored, long text does not widen the list; the column takes the space the
    // trailing widget leaves.
    m_title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    m_subtitle->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    m_subtitle->setVisible(!subtitle.isEmpty());
    Row{
        Margins{12, 8, 12, 8},
        Spacing{8},
        Grow{Column{m_title, m_subtitle}},
        Align{trailing, Qt::AlignVCenter},
    }
        .attachTo(this);
}

void VeltrumRow::setTitle(const QString& title)
{
    m_title->setText(title);
}

void VeltrumRow::setSubtitle(const QString& subtitle)
{
    m_subtitle->setText(subtitle);
    m_subtitle->setVisible(!subtitle.isEmpty());
}

void VeltrumRow::setSelected(bool selected)
{
    m_selected = selected;
    update();
}

// The callback decides whether the row is a Tab stop: an empty function makes it skip the focus,
// for Tab and for the arrow keys. tap then does nothing.
void VeltrumRow::setOnTap(std::function<void()> onTap)
{
    m_onTap = std::move(onTap);
    setFocusPolicy(m_onTap ? Qt::TabFocus : Qt::NoFocus);
}

void VeltrumRow::tap()
{
    if (m_onTap)
        m_onTap();
}

// The label holds the only copy of the text, so this and the accessible name cannot drift from
// what is shown.
QString VeltrumRow::title() const
{
    return m_title->text();
}

QString VeltrumRow::subtitle() const
{
    return m_subtitle->text();
}

// Sets the same flag as the mouse does, so the next enter or leave event overwrites it.
void VeltrumRow::showHoveredForPreview(bool hovered)
{
    m_hovered = hovered;
    update();
}

void VeltrumRow::paintEvent(QPaintEvent*)
{
    const VeltrumPalette& p = VeltrumTheme::of(this);
    QPainter painter(this);
    // Selection hides the hover shade; the two tints are never laid over each other.
    if (m_selected) {
        painter.fillRect(rect(), p.selection);
    } else if (m_hovered) {
        painter.fillRect(rect(), p.hover);
    }
    // Drawn last, over the tint, and inset by 1 px so that the stroke is not cut off at the row's
    // edge.
    if (hasFocus())
        veltrumPaintFocusRing(painter, QRectF(rect()).adjusted(1, 1, -1, -1), 4, p);
}

void VeltrumRow::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space) {
        event->accept();
        tap();
        return;
    }
    if (event->key() == Qt::Key_Up || event->key() == Qt::Key_Down) {
        // Accepted even when no row can take the focus, so the key does not travel on to a parent
        // and scroll there.
        event->accept();
        // The rows beside this one in its list, skipping any that cannot take the focus.
        const QList<VeltrumRow*> rows = parentWidget()->findChildren<VeltrumRow*>(Qt::FindDirectChildrenOnly);
        const int step = event->key() == Qt::Key_Down ? 1 : -1;
        // Walks away from this row without wrapping. At index 2 of 5, Down tries 3, then 4, and
        // then leaves the focus where it is. The order is that of the parent's children, not of
        // their positions on screen.
        for (qsizetype i = rows.indexOf(this) + step; i >= 0 && i < rows.size(); i += step) {
            VeltrumRow* next = rows.at(i);
            if (next->isVisible() && next->focusPolicy() != Qt::NoFocus) {
                next->setFocus(Qt::TabFocusReason);
                // Looks upwards for the nearest scroll area and stops there, so the newly focused
                // row is scrolled into view; outer areas are left alone.
                for (QWidget* w = next->parentWidget(); w; w = w->parentWidget()) {
                    if (auto area = qobject_cast<QScrollArea*>(w)) {
                        area->ensureWidgetVisible(next, 0, 0);
                        break;
                    }
                }
                return;
            }
        }
        return;
    }
    QWidget::keyPressEvent(event);
}

void VeltrumRow::focusInEvent(QFocusEvent* event)
{
    // The focus ring is part of paintEvent, so gaining or losing the focus needs a repaint.
    update();
    QWidget::focusInEvent(event);
}

void VeltrumRow::focusOutEvent(QFocusEvent* event)
{
    update();
    QWidget::focusOutEvent(event);
}

void VeltrumRow::enterEvent(QEnterEvent*)
{
    m_hovered = true;
    update();
}

void VeltrumRow::leaveEvent(QEvent*)
{
    m_hovered = false;
    update();
}

void VeltrumRow::mouseReleaseEvent(QMouseEvent* event)
{
    // Dragging off the row before letting go cancels the click.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        tap();
}
