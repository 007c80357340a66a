#pragma once

#include "kit/veltrum_icon_role.h"
#include "kit/veltrum_menu_item.h"
#include "kit/veltrum_palette.h"
#include "kit/veltrum_table_state.h"

#include <QAbstractScrollArea>
#include <QFont>
#include <QList>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <memory>
#include <optional>

class QPainter;

// What one cell shows: text (optionally coloured, weighted, fixed-pitch, after an icon),
// the text as a tone badge, or whatever a custom painter draws.
struct VeltrumCell {
    QString text{};
    std::optional<QColor> color{};
    std::optional<QFont::Weight> weight{};
    bool fixedPitch = false;
    std::optional<VeltrumIconRole> icon{};
    std::optional<QColor> iconColor{};
    std::optional<VeltrumTone> badge{};
    std::function<void(QPainter&, const QRectF&)> paint{};
};

// A column over rows of type T. Without sortKey it does not sort; without width it shares
// the free width by flex.
template <class T>
struct VeltrumColumn {
    QString id{};
    QString title{};
    std::function<VeltrumCell(const T&, const VeltrumPalette&)> cell{};
    std::function<QVariant(const T&)> sortKey{};
    std::optional<int> width{};
    int flex = 1;
    Qt::Alignment align = Qt::AlignLeft;
};

// The rows of a table and what depends on their type.
template <class T>
struct VeltrumTableRows {
    QList<VeltrumColumn<T>> columns{};
    QList<T> rows{};
    std::function<QString(const T&)> rowKey{};
    std::function<void(const T&)> onActivate{};
    std::function<QList<VeltrumMenuItem>(const T&, const QStringList& keys)> contextMenu{};
    // For long lists worked out off the UI thread (both optional): every row's key in the
    // order of `rows`, and the column the rows already come sorted by, ascending. While that
    // is the table's sort, it neither sorts nor asks rowKey for each of 100,000 rows again.
    QStringList keys{};
    QString sortedBy{};
};

// The list-of-records view: a header that sorts, fixed 28 px rows of which only those in
// view are painted, and selection by mouse and keyboard (arrows, and typing the start of a
// row's first cell). A screen reader sees a table of rows named by their first cell. The screen owns the selection:
// it passes the selected keys in and gets every new selection through onSelectionChanged.
class VeltrumTable : public QAbstractScrollArea {
    Q_OBJECT
public:
    static constexpr int kRowHeight = 28;
    static constexpr int kHeaderHeight = 26;

    explicit VeltrumTable(QWidget* parent = nullptr);
    ~VeltrumTable() override;

    template <class T>
    void setRows(VeltrumTableRows<T> spec);

    void setSelected(QStringList keys);
    QStringList selected() const { return m_selected; }
    void setOnSelectionChanged(std::function<void(QStringList)> onSelectionChanged);
    // The first sort; later calls do not override the user's header clicks.
    void setInitialSort(const QString& columnId, bool ascending);
    void setEmptyText(const QString& text);
    void setMultiSelect(bool multiSelect);
    // Microsecond clock for double-click timing (tests).
    void setClock(VeltrumTableState::Clock clock);

    const VeltrumTableState& state() const { return m_state; }
    // Keys in display order.
    QStringList displayKeys() const { return m_keys; }
    // A row's rectangle in the viewport, by display index.
    QRect rowRect(int displayIndex) const;
    QRect headerCellRect(int column) const;
    // The clickable title of a column header: caption and sort indicator.
    QRectF headerTitleRect(int column) const;
    QWidget* header() const { return m_header; }
    // How many rows the last paint drew.
    int paintedRowCount() const { return m_paintedRows; }
    // What a screen reader reads: the columns, and the text of a cell by display index.
    int columnCount() const { return int(m_source.columns.size()); }
    QString columnTitle(int column) const { return m_source.columns.at(column).title; }
    QString cellText(int displayIndex, int column) const;
    // Shows the hover shading on a row, for the gallery.
    void showHoveredForPreview(int displayIndex);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    friend class VeltrumTableHeader;
    struct Column {
        QString id{};
        QString title{};
        std::function<VeltrumCell(int row, const VeltrumPalette&)> cell{};
        std::function<QVariant(int row)> sortKey{};
        std::optional<int> width{};
        int flex = 1;
        Qt::Alignment align = Qt::AlignLeft;
    };
    struct Source {
        QList<Column> columns{};
        int rowCount = 0;
        std::function<QString(int)> rowKey{};
        std::function<void(int)> onActivate{};
        std::function<QList<VeltrumMenuItem>(int, const QStringList&)> contextMenu{};
        QStringList keys{};
        QString sortedBy{};
    };

    void setSource(Source source);
    void rebuildOrder();
    void updateScrollRange();
    QList<std::pair<qreal, qreal>> columnSpans() const;  // x and width per column
    int rowAt(QPoint viewportPos) const;
    void apply(const VeltrumTableOutcome& outcome);
    void scrollToRow(int displayIndex);
    void headerClicked(int column);
    void paintCell(QPainter& painter, const QRectF& box, const Column& column, const VeltrumCell& cell,
                   const VeltrumPalette& palette) const;

    Source m_source;
    VeltrumTableState m_state;
    QList<int> m_order;  // row indexes in display order
    QStringList m_keys;  // keys in display order
    QStringList m_selected;
    QSet<QString> m_selectedSet;
    std::function<void(QStringList)> m_onSelectionChanged;
    QString m_emptyText;
    bool m_multiSelect = false;
    int m_hovered = -1;
    int m_paintedRows = 0;
    QWidget* m_header;
};

template <class T>
void VeltrumTable::setRows(VeltrumTableRows<T> spec)
{
    auto rows = std::make_shared<const QList<T>>(std::move(spec.rows));
    Source source;
    source.rowCount = int(rows->size());
    for (const VeltrumColumn<T>& c : spec.columns) {
        Column column{c.id, c.title, {}, {}, c.width, c.flex, c.align};
        if (c.cell)
            column.cell = [rows, f = c.cell](int i, const VeltrumPalette& p) { return f(rows->at(i), p); };
        if (c.sortKey)
            column.sortKey = [rows, f = c.sortKey](int i) { return f(rows->at(i)); };
        source.columns.append(std::move(column));
    }
    source.rowKey = [rows, f = spec.rowKey](int i) { return f(rows->at(i)); };
    if (spec.keys.size() == source.rowCount) {
        source.keys = std::move(spec.keys);
        source.sortedBy = std::move(spec.sortedBy);
    }
    if (spec.onActivate)
        source.onActivate = [rows, f = spec.onActivate](int i) { f(rows->at(i)); };
    if (spec.contextMenu) {
        source.contextMenu = [rows, f = spec.contextMenu](int i, const QStringList& keys) {
            return f(rows->at(i), keys);
        };
    }
    setSource(std::move(source));
}
