#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <optional>

// A column as the sort sees it: its id and, if sortable, the key of a row (by index into
// the rows the screen gave).
struct VeltrumSortColumn {
    QString id{};
    std::function<QVariant(int row)> sortKey{};
};

// What the table should do after an input. Indexes are positions in the display order.
struct VeltrumTableOutcome {
    bool consumed = false;
    std::optional<QStringList> selection{};  // report through onSelectionChanged
    int activate = -1;  // call onActivate with this row
    int scrollTo = -1;  // bring this row into view
    QStringList menuKeys{};  // right-click: the keys the menu acts on
};

// Everything the data table decides without a widget: display order, sort column and
// direction, selection anchor and cursor, double-click timing and keyboard rules. It keeps
// its state for the life of the table; rows are referred to by key, so anchor and cursor
// survive reloads and reordering. Command is Control on Linux and Windows; either counts.
class VeltrumTableState {
public:
    // Microseconds on a monotonic clock; tests inject their own.
    using Clock = std::function<qint64()>;

    explicit VeltrumTableState(Clock clock = {});

    // Compares two sort keys: numbers numerically, anything else by its lower-cased text
    // ("null" for an absent value), code unit by code unit.
    static int compareKeys(const QVariant& x, const QVariant& y);

    // Sets the sort from the table's initial values the first time; later calls are ignored
    // because the user's header clicks own the sort from then on.
    void startSort(const QString& column, bool ascending);
    QString sortColumn() const { return m_sortColumn; }
    bool ascending() const { return m_ascending; }
    // The current sort column flips direction; another becomes the sort column, ascending.
    void headerClicked(const QString& column);

    // Row indexes in display order.
    QList<int> displayOrder(int rowCount, const QList<VeltrumSortColumn>& columns) const;

    // `order` holds the keys in display order; `selected` the selection the screen passed.
    VeltrumTableOutcome click(const QStringList& order, const QStringList& selected, int index,
                              Qt::KeyboardModifiers modifiers, bool multiSelect);
    VeltrumTableOutcome rightClick(const QStringList& order, const QStringList& selected, int index);
    VeltrumTableOutcome key(const QStringList& order, const QStringList& selected, int key,
                            Qt::KeyboardModifiers modifiers, bool multiSelect);
    // Type-to-select: `text` typed within a second of the last adds to what is sought; the
    // first row from the current one (the next one, when one letter is typed again) whose
    // name starts with it, ignoring case, is selected alone. `names` are in display order.
    VeltrumTableOutcome typed(const QStringList& order, const QStringList& selected, const QStringList& names,
                              const QString& text);

    std::optional<QString> anchor() const { return m_anchor; }
    std::optional<QString> cursor() const { return m_cursor; }

    // The display index the keyboard starts from, or -1.
    int currentIndex(const QStringList& order, const QStringList& selected) const;

private:
    Clock m_clock;
    bool m_sortStarted = false;
    QString m_sortColumn;
    bool m_ascending = true;
    std::optional<QString> m_anchor;
    std::optional<QString> m_cursor;
    QHash<QString, qint64> m_lastClick;
    QString m_sought;
    qint64 m_lastTyped = 0;
};
