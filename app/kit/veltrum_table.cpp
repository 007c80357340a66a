/*
 * Draws a list of fixed-height records under a header that does not scroll, and turns mouse and
 * key events into selection, sorting and activation. rebuildOrder combines the source with the
 * sort held in m_state into m_order and m_keys, two lists indexed by display position that
 * painting, hit testing and the accessible rows read. Input handlers ask m_state what an event
 * means and hand the outcome to apply. A new selection goes out through the callback and shows
 * once setSelected brings it back.
 */
#include "kit/veltrum_table.h"

#include "kit/veltrum_accessible.h"

#include "kit/veltrum_badge.h"
#include "kit/veltrum_icon.h"
#include "kit/veltrum_menu.h"
#include "kit/veltrum_text.h"
#include "kit/veltrum_theme.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <cmath>
#include <numeric>

namespace {
constexpr int kCellPadX = 8;
constexpr int kChevron = 9;
constexpr int kChevronGap = 4;
constexpr int kCellIcon = 13;
constexpr int kCellIconGap = 6;

// Reduces an alignment to left, centre or right. Vertical flags are dropped, and justify or no
// flag at all ends up left.
Qt::Alignment horizontal(Qt::Alignment align)
{
    if (align & (Qt::AlignRight | Qt::AlignTrailing))
        return Qt::AlignRight;
    if (align & Qt::AlignHCenter)
        return Qt::AlignHCenter;
    return Qt::AlignLeft;
}

// Shared by the painting and by headerTitleRect, so the width measured for clicks is that of the
// text drawn.
VeltrumTextStyle headerStyle(const VeltrumPalette& p)
{
    return VeltrumText::body(p, p.secondaryText, QFont::DemiBold).withSize(11);
}
}  // namespace

// The fixed header: column titles that sort when clicked.
class VeltrumTableHeader : public QWidget {
public:
    explicit VeltrumTableHeader(VeltrumTable* table)
        : QWidget(table)
        , m_table(table)
    {
        // Without tracking, move events arrive only while a button is held, and hovering would not
        // change the cursor.
        setMouseTracking(true);
    }

protected:
    //   ┌ bar, 26 px ───────────────────────────────────────────┐
    //   │ 8 Title 4 ^ 8 │ 8 Title 8 │ …                         │
    //   └ 1 px separator ───────────────────────────────────────┘
    void paintEvent(QPaintEvent*) override
    {
        const VeltrumPalette& p = VeltrumTheme::of(this);
        QPainter painter(this);
        painter.fillRect(QRect(0, 0, width(), VeltrumTable::kHeaderHeight), p.bar);
        painter.fillRect(QRect(0, VeltrumTable::kHeaderHeight, width(), 1), p.separator);
        const VeltrumTextStyle style = headerStyle(p);
        const auto& columns = m_table->m_source.columns;
        for (int i = 0; i < columns.size(); ++i) {
            const QRectF title = m_table->headerTitleRect(i);
            const bool sorted = columns[i].id == m_table->m_state.sortColumn();
            const qreal chevron = sorted ? kChevronGap + kChevron : 0;
            // A sorted 40 px title has a 53 px rectangle (40 + 4 + 9): the text gets 41 px, one
            // more than measured, and the chevron the last 9.
            style.draw(painter, QRectF(title.left(), 0, title.width() - chevron + 1, VeltrumTable::kHeaderHeight),
                       columns[i].title);
            if (sorted) {
                VeltrumIcon::paint(painter,
                                   QRectF(title.right() - kChevron, (VeltrumTable::kHeaderHeight - kChevron) / 2.0,
                                          kChevron, kChevron),
                                   m_table->m_state.ascending() ? VeltrumIconRole::chevronUp
                                                                : VeltrumIconRole::chevronDown,
                                   kChevron, p.secondaryText);
            }
        }
    }

    // Gives the column whose title is under the point, or -1. Columns without a sort key never
    // match, so they ignore clicks.
    int columnAt(QPoint pos) const
    {
        const auto& columns = m_table->m_source.columns;
        for (int i = 0; i < columns.size(); ++i) {
            // Only the title and its sort indicator take the click, as on the Mac.
            if (columns[i].sortKey && m_table->headerTitleRect(i).contains(pos))
                return i;
        }
        return -1;
    }
    void mouseMoveEvent(QMouseEvent* e) override
    {
        setCursor(columnAt(e->position().toPoint()) >= 0 ? Qt::PointingHandCursor : Qt::ArrowCursor);
    }
    void mouseReleaseEvent(QMouseEvent* e) override
    {
        const int column = columnAt(e->position().toPoint());
        if (e->button() == Qt::LeftButton && column >= 0)
            m_table->headerClicked(column);
    }

private:
    VeltrumTable* m_table;
};

namespace {
// A reader hears a table whose rows are named by their first cell and described by the
// others ("Mode: Auto, Source: Approved, …"), the selected ones marked.
class TableAccessible : public VeltrumAccessibleParts {
public:
    explicit TableAccessible(QWidget* w)
        : VeltrumAccessibleParts(w, QAccessible::Table, QAccessible::Row)
    {
    }
    const VeltrumTable* table() const { return static_cast<const VeltrumTable*>(widget()); }
    int partCount() const override { return int(table()->displayKeys().size()); }
    QString partName(int i) const override { return table()->columnCount() > 0 ? table()->cellText(i, 0) : QString(); }
    QString partDescription(int i) const override
    {
        QStringList cells;
        for (int c = 1; c < table()->columnCount(); ++c) {
            const QString text = table()->cellText(i, c);
            if (!text.isEmpty())
                cells << table()->columnTitle(c) + QStringLiteral(": ") + text;
        }
        return cells.join(QStringLiteral(", "));
    }
    // rowRect counts from the viewport, which starts below the header: unscrolled row 0 lies at y
    // 27 in the table, not 0.
    QRect partRect(int i) const override
    {
        return table()->rowRect(i).translated(table()->viewport()->mapTo(table(), QPoint(0, 0)));
    }
    QAccessible::State partState(int i) const override
    {
        QAccessible::State s;
        s.selectable = true;
        s.selected = table()->selected().contains(table()->displayKeys().at(i));
        return s;
    }
};
}  // namespace

VeltrumTable::VeltrumTable(QWidget* parent)
    : QAbstractScrollArea(parent)
    , m_header(new VeltrumTableHeader(this))
{
    // The static's initialiser runs once, with the first table built, so the factory is registered
    // a single time.
    static const bool registered = [] {
        veltrumRegisterAccessible("VeltrumTable",
                                  [](QObject* o) { return new TableAccessible(static_cast<QWidget*>(o)); });
        return true;
    }();
    Q_UNUSED(registered);
    setFrameShape(QFrame::NoFrame);
    // Makes room for the 26 px bar and its 1 px separator. The header is a child of the table, not
    // of the viewport, so it stays put.
    setViewportMargins(0, kHeaderHeight + 1, 0, 0);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // A Tab stop; a click in a row focuses it too. The viewport's policy passes on to the
    // table (its focus proxy), so the table's own is set after it.
    viewport()->setFocusPolicy(Qt::NoFocus);
    setFocusPolicy(Qt::TabFocus);
    viewport()->setMouseTracking(true);
    viewport()->setAutoFillBackground(false);
    verticalScrollBar()->setSingleStep(kRowHeight);
}

VeltrumTable::~VeltrumTable() = default;

// Sort and selection survive new rows, as the selection is held by key. Keys that no longer exist
// stay in m_selected until setSelected replaces them.
void VeltrumTable::setSource(Source source)
{
    m_source = std::move(source);
    rebuildOrder();
}

// The set serves the lookup for each painted row. The callback is not called here, so a screen may
// call this from inside it without a loop.
void VeltrumTable::setSelected(QStringList keys)
{
    m_selected = std::move(keys);
    m_selectedSet = QSet<QString>(m_selected.begin(), m_selected.end());
    viewport()->update();
}

void VeltrumTable::setOnSelectionChanged(std::function<void(QStringList)> onSelectionChanged)
{
    m_onSelectionChanged = std::move(onSelectionChanged);
}

// startSort does nothing once a sort has been started, by an earlier call or by a header click.
void VeltrumTable::setInitialSort(const QString& columnId, bool ascending)
{
    m_state.startSort(columnId, ascending);
    rebuildOrder();
}

void VeltrumTable::setEmptyText(const QString& text)
{
    m_emptyText = text;
    viewport()->update();
}

void VeltrumTable::setMultiSelect(bool multiSelect)
{
    m_multiSelect = multiSelect;
}

// The clock is passed in at construction, so the state is replaced. The sort is carried over; the
// anchor, cursor, click times and typed letters start empty.
void VeltrumTable::setClock(VeltrumTableState::Clock clock)
{
    VeltrumTableState fresh(std::move(clock));
    fresh.startSort(m_state.sortColumn(), m_state.ascending());
    m_state = std::move(fresh);
}

// Has to run after a change of source or sort. m_order[i] is the source row at display position i
// and m_keys[i] its key, so both must change together.
void VeltrumTable::rebuildOrder()
{
    // Only ascending order can be reused; the same column descending goes through the full sort.
    // The source's keys then fit unchanged, because setRows passes sortedBy on only with one key
    // per row.
    const bool presorted =
        !m_source.sortedBy.isEmpty() && m_state.sortColumn() == m_source.sortedBy && m_state.ascending();
    if (presorted) {
        m_order.resize(m_source.rowCount);
        std::iota(m_order.begin(), m_order.end(), 0);
        m_keys = m_source.keys;
    } else {
        QList<VeltrumSortColumn> sortColumns;
        for (const Column& c : m_source.columns)
            sortColumns.append({c.id, c.sortKey});
        m_order = m_state.displayOrder(m_source.rowCount, sortColumns);
        m_keys.resize(m_order.size());
        // For m_order 2, 0, 1 and source keys a, b, c this gives c, a, b. rowKey is asked only
        // without a key list.
        for (int i = 0; i < m_order.size(); ++i)
            m_keys[i] = m_source.keys.isEmpty() ? m_source.rowKey(m_order[i]) : m_source.keys.at(m_order[i]);
    }
    updateScrollRange();
    m_header->update();
    viewport()->update();
}

// Depends on row count and viewport height. With 100 rows and a 500 px viewport the content is
// 2800 px and the range ends at 2300; rows that fit give 0.
void VeltrumTable::updateScrollRange()
{
    const int content = int(m_order.size()) * kRowHeight;
    verticalScrollBar()->setPageStep(viewport()->height());
    verticalScrollBar()->setRange(0, std::max(0, content - viewport()->height()));
}

// Fixed widths are taken first and the rest is shared by flex: in 500 px, a 100 px column beside
// flex 1 and flex 3 leaves 400, split into 100 and 300.
QList<std::pair<qreal, qreal>> VeltrumTable::columnSpans() const
{
    const qreal total = viewport()->width();
    qreal fixed = 0;
    int flex = 0;
    for (const Column& c : m_source.columns) {
        if (c.width) {
            fixed += *c.width;
        } else {
            flex += std::max(0, c.flex);
        }
    }
    // When fixed columns alone exceed the viewport, flex columns shrink to 0 and the rest runs
    // past the right edge.
    const qreal free = std::max<qreal>(0, total - fixed);
    QList<std::pair<qreal, qreal>> spans;
    qreal x = 0;
    for (const Column& c : m_source.columns) {
        const qreal w = c.width ? *c.width : (flex > 0 ? free * std::max(0, c.flex) / flex : 0);
        spans.append({x, w});
        x += w;
    }
    return spans;
}

QRect VeltrumTable::headerCellRect(int column) const
{
    const auto spans = columnSpans();
    return QRectF(spans[column].first, 0, spans[column].second, kHeaderHeight).toRect();
}

// One rectangle serves painting, the hand cursor and the click test. In a 100 px cell starting at
// 0, a right-aligned sorted 40 px title spans x 39 to 92, chevron included.
QRectF VeltrumTable::headerTitleRect(int column) const
{
    const QRectF box = QRectF(headerCellRect(column)).adjusted(kCellPadX, 0, -kCellPadX, 0);
    const Column& c = m_source.columns[column];
    const qreal chevron = c.id == m_state.sortColumn() ? kChevronGap + kChevron : 0;
    // A long caption is held back so that the chevron still fits; the outer limit keeps the width
    // from going negative.
    const qreal titleWidth = std::max<qreal>(
        0, std::min(std::ceil(headerStyle(VeltrumTheme::of(this)).width(c.title)), box.width() - chevron));
    const Qt::Alignment h = horizontal(c.align);
    qreal x = box.left();
    if (h == Qt::AlignRight)
        x = box.right() - titleWidth - chevron;
    if (h == Qt::AlignHCenter)
        x = box.center().x() - (titleWidth + chevron) / 2;
    return QRectF(x, 0, titleWidth + chevron, kHeaderHeight);
}

QRect VeltrumTable::rowRect(int displayIndex) const
{
    return QRect(0, displayIndex * kRowHeight - verticalScrollBar()->value(), viewport()->width(), kRowHeight);
}

int VeltrumTable::rowAt(QPoint pos) const
{
    // Integer division rounds toward zero: with no scrolling, y -5 would otherwise count as row 0.
    if (pos.y() < 0)
        return -1;
    const int index = (pos.y() + verticalScrollBar()->value()) / kRowHeight;
    return index < m_order.size() ? index : -1;
}

void VeltrumTable::showHoveredForPreview(int displayIndex)
{
    m_hovered = displayIndex;
    viewport()->update();
}

void VeltrumTable::paintEvent(QPaintEvent* event)
{
    const VeltrumPalette& p = VeltrumTheme::of(this);
    QPainter painter(viewport());
    painter.setRenderHint(QPainter::Antialiasing);
    // Reset before the early return, so an empty table reports no painted rows.
    m_paintedRows = 0;
    if (m_order.isEmpty()) {
        VeltrumText::secondary(p).draw(painter, viewport()->rect(), m_emptyText, Qt::AlignCenter);
        return;
    }
    const QRect clip = event->rect();
    const int offset = verticalScrollBar()->value();
    // Takes in partly visible rows. Scrolled by 100 px with y 0 to 499 to paint, the rows are 3
    // (100 / 28) to 21 (599 / 28).
    const int first = std::max(0, (clip.top() + offset) / kRowHeight);
    const int last = std::min(int(m_order.size()) - 1, (clip.bottom() + offset) / kRowHeight);
    const auto spans = columnSpans();
    QColor zebra = p.hover;
    zebra.setAlphaF(p.hover.alphaF() * 0.4f);
    // The selection colour depends on focus, which is why both focus events repaint the viewport.
    const bool focused = hasFocus();
    for (int i = first; i <= last; ++i) {
        const QRect row = rowRect(i);
        // Selected, then hover, then the zebra stripe of every second row.
        if (m_selectedSet.contains(m_keys[i])) {
            painter.fillRect(row, focused ? p.selection : p.pressed);
        } else if (i == m_hovered) {
            painter.fillRect(row, p.hover);
        } else if (i % 2 == 1) {
            painter.fillRect(row, zebra);
        }
        // Cell functions take the source row, not the display position.
        const int source = m_order[i];
        for (int c = 0; c < m_source.columns.size(); ++c) {
            const Column& column = m_source.columns[c];
            if (!column.cell)
                continue;
            const QRectF box(spans[c].first + kCellPadX, row.top(), spans[c].second - 2 * kCellPadX, kRowHeight);
            if (box.width() <= 0)
                continue;
            // The clip, and whatever a custom cell painter changes, is undone before the next
            // cell.
            painter.save();
            painter.setClipRect(box.adjusted(0, 0, 1, 0));
            paintCell(painter, box, column, column.cell(source, p), p);
            painter.restore();
        }
        ++m_paintedRows;
    }
}

// The first form that applies wins: a custom painter, then a badge, then text.
void VeltrumTable::paintCell(QPainter& painter, const QRectF& box, const Column& column, const VeltrumCell& cell,
                             const VeltrumPalette& p) const
{
    if (cell.paint) {
        cell.paint(painter, box);
        return;
    }
    const Qt::Alignment h = horizontal(column.align);
    if (cell.badge) {
        const QSizeF size = VeltrumBadge::measure(cell.text, p);
        qreal x = box.left();
        if (h == Qt::AlignRight)
            x = box.right() - size.width();
        if (h == Qt::AlignHCenter)
            x = box.center().x() - size.width() / 2;
        VeltrumBadge::paint(painter, QPointF(x, box.center().y() - size.height() / 2), cell.text, *cell.badge, p);
        return;
    }
    VeltrumTextStyle style = VeltrumText::body(p, cell.color, cell.weight);
    if (cell.fixedPitch) {
        // Replacing the font would lose the weight the style had resolved, so it is saved and set
        // again.
        const QFont::Weight w = QFont::Weight(style.font.weight());
        style.font = VeltrumText::fixedFont(12);
        style.font.setWeight(w);
    }
    QRectF textBox = box;
    if (cell.icon) {
        // Icon and text are placed as one block: right-aligned 50 px text starts its icon 69 px
        // (13 + 6 + 50) before the right edge.
        const qreal lead = kCellIcon + kCellIconGap;
        const qreal textWidth = std::min(style.width(cell.text), box.width() - lead);
        qreal x = box.left();
        if (h == Qt::AlignRight)
            x = box.right() - lead - textWidth;
        if (h == Qt::AlignHCenter)
            x = box.center().x() - (lead + textWidth) / 2;
        VeltrumIcon::paint(painter, QRectF(x, box.center().y() - kCellIcon / 2.0, kCellIcon, kCellIcon), *cell.icon,
                           kCellIcon, cell.iconColor.value_or(style.color));
        textBox = QRectF(x + lead, box.top(), std::ceil(textWidth) + 1, box.height());
    }
    style.draw(painter, textBox, cell.text, h | Qt::AlignVCenter);
}

void VeltrumTable::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    // No layout places the header, so it follows the viewport here, whose width shrinks when the
    // scroll bar shows.
    m_header->setGeometry(0, 0, viewport()->width(), kHeaderHeight + 1);
    updateScrollRange();
}

void VeltrumTable::scrollContentsBy(int, int)
{
    viewport()->update();
}

// The order matters: the selection goes out first, so the screen has heard of it before a row is
// activated. m_selected is not touched here.
void VeltrumTable::apply(const VeltrumTableOutcome& outcome)
{
    if (outcome.selection && m_onSelectionChanged)
        m_onSelectionChanged(*outcome.selection);
    if (outcome.scrollTo >= 0)
        scrollToRow(outcome.scrollTo);
    // The selection callback may have set new rows, so the position is checked against the present
    // m_order before it becomes a source row.
    if (outcome.activate >= 0 && m_source.onActivate && outcome.activate < m_order.size()) {
        m_source.onActivate(m_order[outcome.activate]);
    }
}

// Scrolls by the least that shows the whole row. In a 280 px viewport at 0, row 10 spans 280 to
// 308, so the bar moves to 28.
void VeltrumTable::scrollToRow(int displayIndex)
{
    const int y = displayIndex * kRowHeight;
    const int o = verticalScrollBar()->value();
    const int v = viewport()->height();
    if (y < o) {
        verticalScrollBar()->setValue(y);
    } else if (y + kRowHeight > o + v) {
        verticalScrollBar()->setValue(y + kRowHeight - v);
    }
}

void VeltrumTable::headerClicked(int column)
{
    m_state.headerClicked(m_source.columns[column].id);
    rebuildOrder();
}

void VeltrumTable::mousePressEvent(QMouseEvent* event)
{
    const int index = rowAt(event->position().toPoint());
    if (index < 0)
        return;
    if (event->button() == Qt::LeftButton) {
        // The Tab-only focus policy does not react to clicks, so focus is taken explicitly.
        setFocus(Qt::MouseFocusReason);
        apply(m_state.click(m_keys, m_selected, index, event->modifiers(), m_multiSelect));
    } else if (event->button() == Qt::RightButton && m_source.contextMenu) {
        // The menu acts on the whole selection if the row is part of it, else on this row. A
        // changed selection is reported before the menu items are asked for.
        const VeltrumTableOutcome outcome = m_state.rightClick(m_keys, m_selected, index);
        apply(outcome);
        const QList<VeltrumMenuItem> items = m_source.contextMenu(m_order[index], outcome.menuKeys);
        showVeltrumMenu(this, items, viewport()->mapTo(window(), event->position().toPoint()));
    }
}

void VeltrumTable::mouseMoveEvent(QMouseEvent* event)
{
    const int index = rowAt(event->position().toPoint());
    // Moving within a row costs no repaint. Off the rows the index is -1, which clears the
    // shading.
    if (index != m_hovered) {
        m_hovered = index;
        viewport()->update();
    }
}

void VeltrumTable::leaveEvent(QEvent*)
{
    m_hovered = -1;
    viewport()->update();
}

// Runs the same cell function as painting and keeps just the text, so a badge is readable too.
QString VeltrumTable::cellText(int displayIndex, int column) const
{
    const Column& c = m_source.columns.at(column);
    return c.cell ? c.cell(m_order.at(displayIndex), VeltrumTheme::of(this)).text : QString();
}

void VeltrumTable::keyPressEvent(QKeyEvent* event)
{
    const QString text = event->text();
    // Shift stays allowed, since capitals need it; with the other modifiers the key goes to the
    // handling below.
    const bool plain = !(event->modifiers() & (Qt::ControlModifier | Qt::MetaModifier | Qt::AltModifier));
    if (plain && text.size() == 1 && text.at(0).isPrint() && !text.at(0).isSpace() && columnCount() > 0) {
        // Gathered in display order, so an index found in them is a display position. The first
        // column's cell function runs for each row on each letter typed.
        QStringList names;
        names.reserve(m_order.size());
        for (int i = 0; i < m_order.size(); ++i)
            names << cellText(i, 0);
        event->accept();
        apply(m_state.typed(m_keys, m_selected, names, text));
        return;
    }
    const VeltrumTableOutcome outcome =
        m_state.key(m_keys, m_selected, event->key(), event->modifiers(), m_multiSelect);
    if (!outcome.consumed) {
        // An ignored key event passes on to the parent widget.
        event->ignore();
        return;
    }
    event->accept();
    apply(outcome);
}

void VeltrumTable::focusInEvent(QFocusEvent* event)
{
    QAbstractScrollArea::focusInEvent(event);
    viewport()->update();
}

void VeltrumTable::focusOutEvent(QFocusEvent* event)
{
    QAbstractScrollArea::focusOutEvent(event);
    viewport()->update();
}
