/*
 * Draws a vertical list of sections that can be picked by mouse, keyboard or screen reader, above
 * an optional footer. The outer widget puts one painted row widget in a scroll area and hands the
 * items, the selected id and the callback on to it. Painting, hit testing and the accessible parts
 * all take their geometry from rowRect, so they agree. A pick goes through choose, which reports
 * the id but leaves the selection as it is; the owner answers with setSelectedId.
 */
#include "kit/veltrum_sidebar.h"

#include "kit/veltrum_accessible.h"
#include "kit/veltrum_focus_ring.h"
#include "kit/veltrum_icon.h"
#include "kit/veltrum_layout.h"
#include "kit/veltrum_text.h"
#include "kit/veltrum_theme.h"

#include <QBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <cmath>

namespace {
//   list padding 8 left/right, 6 top/bottom; each row:
//   1 px margin
//   ┌ radius 6 ──────────────────────────────────────┐
//   │8 [icon 15] 8 label (body, ellipsis)   badge  8 │ 5 px above and below
//   └────────────────────────────────────────────────┘
//   1 px margin
constexpr int kListPadX = 8;
constexpr int kListPadY = 6;
constexpr int kRowMargin = 1;
constexpr int kPadX = 8;
constexpr int kPadY = 5;
constexpr int kIconSize = 15;
constexpr int kIconGap = 8;
constexpr int kBadgeGap = 8;
constexpr qreal kRadius = 6;

// The taller of icon and text line plus the padding: an 18 px line gives 18 + 2 × 5 = 28, and a
// line under 15 px still leaves room for the icon.
int rowBoxHeight()
{
    const qreal text = VeltrumText::body(VeltrumTheme::of()).lineHeight;
    return int(std::round(std::max<qreal>(kIconSize, text))) + 2 * kPadY;
}
}  // namespace

// The painted rows: few enough to draw all of them, and one widget keeps hover simple.
// Tab reaches them; Up and Down (Home, End) move to the neighbouring section.
class VeltrumSidebarRows : public QWidget {
    Q_OBJECT
public:
    QList<VeltrumSidebarItem> items;
    // Held as an id rather than an index, so the selection survives a reordered list; an id that
    // no item has selects nothing.
    QString selectedId;
    std::function<void(QString)> onSelect;
    // Row under the pointer, -1 for none. Change it through setHovered, which also updates the
    // cursor and repaints.
    int hovered = -1;

    VeltrumSidebarRows();

    int selectedIndex() const
    {
        for (int i = 0; i < items.size(); ++i) {
            if (items[i].id == selectedId)
                return i;
        }
        return -1;
    }
    // Drops rows out of range, so callers can pass rowAt's -1 or a key's target in an empty list
    // unchecked. The callback takes the id by value, so a handler may replace the items while it
    // runs.
    void choose(int row)
    {
        if (row >= 0 && row < items.size() && onSelect)
            onSelect(items[row].id);
    }

    // With 28 px boxes the pitch is 30, so row 2 starts at 6 + 2 × 30 + 1 = 67. The index is not
    // checked against the list.
    QRect rowRect(int index) const
    {
        const int pitch = rowBoxHeight() + 2 * kRowMargin;
        return QRect(kListPadX, kListPadY + index * pitch + kRowMargin, width() - 2 * kListPadX, rowBoxHeight());
    }

    // The margins belong to no row: a point in the 2 px gap between two boxes gives -1.
    int rowAt(QPoint pos) const
    {
        for (int i = 0; i < items.size(); ++i) {
            if (rowRect(i).contains(pos))
                return i;
        }
        return -1;
    }

    // Has to use the same pitch as rowRect: three rows of 28 px need 2 × 6 + 3 × 30 = 102.
    QSize sizeHint() const override
    {
        return {120, 2 * kListPadY + int(items.size()) * (rowBoxHeight() + 2 * kRowMargin)};
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const VeltrumPalette& p = VeltrumTheme::of(this);
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        for (int i = 0; i < items.size(); ++i) {
            const VeltrumSidebarItem& item = items[i];
            const QRectF box = rowRect(i);
            const bool selected = item.id == selectedId;
            // Selection wins over hover.
            if (selected || i == hovered) {
                painter.setPen(Qt::NoPen);
                painter.setBrush(selected ? p.accent : p.hover);
                painter.drawRoundedRect(box, kRadius, kRadius);
            }
            const QRectF inner = box.adjusted(kPadX, kPadY, -kPadX, -kPadY);
            VeltrumIcon::paint(painter, QRectF(inner.left(), box.center().y() - kIconSize / 2.0, kIconSize, kIconSize),
                               item.icon, kIconSize, selected ? p.onAccent : p.accent);
            // Right limit of the label. A badge moves it left by its own width and the gap, so the
            // two never share space.
            qreal right = inner.right();
            if (!item.badge.isEmpty()) {
                const VeltrumTextStyle badge = selected ? VeltrumText::caption(p, p.onAccent) : VeltrumText::caption(p);
                const qreal w = std::ceil(badge.width(item.badge));
                badge.draw(painter, QRectF(right - w, box.top(), w + 1, box.height()), item.badge,
                           Qt::AlignRight | Qt::AlignVCenter);
                right -= w + kBadgeGap;
            }
            const qreal labelLeft = inner.left() + kIconSize + kIconGap;
            VeltrumText::body(p, selected ? p.onAccent : p.text)
                .draw(painter, QRectF(labelLeft, box.top(), right - labelLeft, box.height()), item.label);
            // The ring marks only the selected row, because the keys move the selection itself. It
            // lies one pixel outside the box, in the row margin.
            if (selected && hasFocus())
                veltrumPaintFocusRing(painter, box.adjusted(-1, -1, 1, 1), kRadius + 1, p);
        }
    }

    // With nothing selected, Up and Down both go to the first row. At either end the target equals
    // the current row, so the callback is not run again.
    void keyPressEvent(QKeyEvent* event) override
    {
        const int n = int(items.size());
        const int current = selectedIndex();
        int next = -1;
        switch (event->key()) {
        case Qt::Key_Up:
            next = current <= 0 ? 0 : current - 1;
            break;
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
        // Accepted even if the selection stays put; otherwise the key would travel on to the
        // scroll area and scroll the list.
        event->accept();
        if (next != current)
            choose(next);
    }
    // The focus ring comes from paintEvent, so a focus change needs a repaint.
    void focusInEvent(QFocusEvent* event) override
    {
        update();
        QWidget::focusInEvent(event);
    }
    void focusOutEvent(QFocusEvent* event) override
    {
        update();
        QWidget::focusOutEvent(event);
    }

    void mouseMoveEvent(QMouseEvent* event) override { setHovered(rowAt(event->position().toPoint())); }
    void leaveEvent(QEvent*) override { setHovered(-1); }

    // The row under the release point counts, not the one pressed. Unlike the keys, a click also
    // reports the row that is already selected.
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        if (event->button() != Qt::LeftButton)
            return;
        choose(rowAt(event->position().toPoint()));
    }

public:
    // Mouse moves arrive far more often than the row changes, so an unchanged row costs no
    // repaint.
    void setHovered(int row)
    {
        if (row == hovered)
            return;
        hovered = row;
        setCursor(row >= 0 ? Qt::PointingHandCursor : Qt::ArrowCursor);
        update();
    }
};

namespace {
// A reader hears a list of the sections, the shown one selected, each with its badge.
class SidebarAccessible : public VeltrumAccessibleParts {
public:
    explicit SidebarAccessible(QWidget* w)
        : VeltrumAccessibleParts(w, QAccessible::List, QAccessible::ListItem)
    {
    }
    const VeltrumSidebarRows* rows() const { return static_cast<const VeltrumSidebarRows*>(widget()); }
    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name && widget()->accessibleName().isEmpty())
            return VeltrumSidebar::tr("Sections");
        return VeltrumAccessibleParts::text(t);
    }
    int partCount() const override { return int(rows()->items.size()); }
    QString partName(int i) const override { return rows()->items.at(i).label; }
    QString partDescription(int i) const override { return rows()->items.at(i).badge; }
    QRect partRect(int i) const override { return rows()->rowRect(i); }
    QAccessible::State partState(int i) const override
    {
        QAccessible::State s;
        s.selectable = true;
        s.selected = i == rows()->selectedIndex();
        // The widget has the focus as a whole; for a reader it sits on the selected row, where the
        // ring is drawn.
        s.focused = s.selected && rows()->hasFocus();
        return s;
    }
    void pressPart(int i) override { const_cast<VeltrumSidebarRows*>(rows())->choose(i); }
};
}  // namespace

// Defined below SidebarAccessible because it creates one, while that class needs the complete rows
// class.
VeltrumSidebarRows::VeltrumSidebarRows()
{
    // The static initialiser runs once, when the first instance is built, so the factory is
    // registered a single time.
    static const bool registered = [] {
        veltrumRegisterAccessible("VeltrumSidebarRows",
                                  [](QObject* o) { return new SidebarAccessible(static_cast<QWidget*>(o)); });
        return true;
    }();
    Q_UNUSED(registered);
    setMouseTracking(true);
    setAttribute(Qt::WA_Hover);
    setFocusPolicy(Qt::TabFocus);
}

VeltrumSidebar::VeltrumSidebar(QWidget* parent)
    : QWidget(parent)
    , m_rows(new VeltrumSidebarRows)
    , m_scroll(new QScrollArea)
{
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->viewport()->setAutoFillBackground(false);
    m_scroll->setAutoFillBackground(false);
    m_scroll->setWidget(m_rows);
    // Has to follow setWidget, which turns the background fill on; the sidebar colour would
    // otherwise be covered.
    m_rows->setAutoFillBackground(false);
    m_layout = VeltrumLayout::Column{VeltrumLayout::Margins{0, 14, 0, 0}, VeltrumLayout::Grow{m_scroll}}.attachTo(this);
}

void VeltrumSidebar::setItems(QList<VeltrumSidebarItem> items)
{
    m_rows->items = std::move(items);
    // The scroll area resizes its widget to the viewport, so this minimum is what makes a long
    // list scroll instead of being cut off.
    m_rows->setMinimumHeight(m_rows->sizeHint().height());
    m_rows->updateGeometry();
    m_rows->update();
}

void VeltrumSidebar::setSelectedId(const QString& id)
{
    const bool changed = id != m_rows->selectedId;
    m_rows->selectedId = id;
    m_rows->update();
    // The event goes out after the new id is stored, so a reader that asks back sees the new
    // state. An unknown id has no row to announce.
    if (changed && QAccessible::isActive()) {
        if (QAccessibleInterface* list = QAccessible::queryAccessibleInterface(m_rows)) {
            const int row = m_rows->selectedIndex();
            if (row >= 0) {
                QAccessibleEvent event(list->child(row), QAccessible::Selection);
                QAccessible::updateAccessibility(&event);
            }
        }
    }
}

void VeltrumSidebar::setOnSelect(std::function<void(QString)> onSelect)
{
    m_rows->onSelect = std::move(onSelect);
}

void VeltrumSidebar::setFooter(QWidget* footer)
{
    // Deleting a widget also takes it out of its layout, so the new footer ends up last. Null just
    // removes the old one.
    delete m_footer;
    m_footer = footer;
    if (footer)
        m_layout->addWidget(footer);
}

// mapTo includes the scroll position, so the result moves as the list scrolls.
QRect VeltrumSidebar::rowRect(int index) const
{
    return m_rows->rowRect(index).translated(m_rows->mapTo(this, QPoint(0, 0)));
}

QWidget* VeltrumSidebar::list() const
{
    return m_rows;
}

void VeltrumSidebar::showHoveredForPreview(int index)
{
    m_rows->setHovered(index);
}

void VeltrumSidebar::paintEvent(QPaintEvent*)
{
    QPainter(this).fillRect(rect(), VeltrumTheme::of(this).sidebar);
}

#include "veltrum_sidebar.moc"
