/*
 * Works out the display order of a table and what clicks, typed letters and navigation keys do to
 * its selection, without touching a widget. The input methods take the shown keys and the current
 * selection and return an outcome for the caller to carry out; the selection itself is not kept
 * here. What lasts between calls is the sort, the anchor of a range, the cursor, recent click
 * times and the letters typed. Anchor and cursor are keys rather than indexes, so they stay on
 * their rows through a re-sort.
 */
#include "kit/veltrum_table_state.h"

#include <QElapsedTimer>
#include <algorithm>
#include <cmath>

namespace {

// The clock counts in microseconds, so these are 350 ms and one second.
constexpr qint64 kDoubleClickUs = 350'000;
constexpr qint64 kTypeAheadUs = 1'000'000;
constexpr int kPage = 10;

// Goes by the stored type: the text "12" is not a number here, and neither is a bool.
bool isNumber(const QVariant& v)
{
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong:
        return true;
    default:
        return false;
    }
}

bool isIntegral(const QVariant& v)
{
    return isNumber(v) && v.typeId() != QMetaType::Double && v.typeId() != QMetaType::Float;
}

// The sort keys of one column, prepared once per sort so that sorting 20,000 rows does not
// convert and lower-case the same values at every comparison. The lower-cased text forms
// share one buffer instead of one allocation per row.
class PreparedKeys {
public:
    explicit PreparedKeys(qsizetype n) { m_keys.resize(n); }

    // `withText` false skips the text form of a number (a column of numbers only).
    void set(qsizetype i, const QVariant& v, bool withText)
    {
        Key& k = m_keys[i];
        k.number = isNumber(v);
        k.integral = isIntegral(v);
        if (k.integral)
            k.whole = v.toLongLong();
        if (k.number)
            k.real = v.toDouble();
        if (!k.number || withText)
            appendText(k, v);
    }
    bool isNumberAt(qsizetype i) const { return m_keys[i].number; }

    // Two integers compare as integers, because doubles blur large ones: 9007199254740993 and
    // 9007199254740992 become the same double. An integer against a floating-point value uses
    // real, which is why set fills it for both.
    int compare(qsizetype a, qsizetype b) const
    {
        const Key& x = m_keys[a];
        const Key& y = m_keys[b];
        if (x.number && y.number) {
            if (x.integral && y.integral)
                return x.whole < y.whole ? -1 : (x.whole > y.whole ? 1 : 0);
            // NaN has no order of its own, and std::sort needs one: it goes after every number.
            const bool xNan = std::isnan(x.real), yNan = std::isnan(y.real);
            if (xNan || yNan)
                return xNan == yNan ? 0 : (xNan ? 1 : -1);
            return x.real < y.real ? -1 : (x.real > y.real ? 1 : 0);
        }
        // Code unit by code unit, a prefix first: exactly a case-sensitive comparison.
        const int c = QStringView(m_text).mid(x.offset, x.length).compare(QStringView(m_text).mid(y.offset, y.length));
        return c < 0 ? -1 : (c > 0 ? 1 : 0);
    }

private:
    // The text is held as a place in m_text, not as a pointer, because appending may move the
    // buffer.
    struct Key {
        bool number = false;
        bool integral = false;
        qint64 whole = 0;
        double real = 0;
        qsizetype offset = 0;
        qsizetype length = 0;
    };

    // May run again for a key that was first set without text; offset and length then point at the
    // newly appended part. A missing value sorts as the word "null".
    void appendText(Key& k, const QVariant& v)
    {
        k.offset = m_text.size();
        if (!v.isValid() || v.isNull()) {
            m_text.append(QLatin1String("null"));
        } else if (v.typeId() == QMetaType::QString) {
            appendLower(*static_cast<const QString*>(v.constData()));
        } else {
            appendLower(v.toString());
        }
        k.length = m_text.size() - k.offset;
    }

    // Plain ASCII is lowered straight into the buffer, with no temporary string. Other text goes
    // through toLower, which can change the length, so appendText measures the buffer afterwards.
    void appendLower(const QString& text)
    {
        bool ascii = true;
        for (QChar c : text)
            ascii = ascii && c.unicode() < 0x80;
        if (!ascii) {
            m_text.append(text.toLower());
            return;
        }
        const qsizetype at = m_text.size();
        m_text.resize(at + text.size());
        // Taken after the resize, which may move the buffer.
        QChar* out = m_text.data() + at;
        for (QChar c : text) {
            const char16_t u = c.unicode();
            *out++ = QChar(u >= 'A' && u <= 'Z' ? char16_t(u + 32) : u);
        }
    }

    std::vector<Key> m_keys;
    QString m_text;
};

QStringList range(const QStringList& order, int from, int to)
{
    return order.mid(from, to - from + 1);
}

}  // namespace

VeltrumTableState::VeltrumTableState(Clock clock)
    : m_clock(std::move(clock))
{
    if (!m_clock) {
        // The timer is static, so states using this default clock share it. It starts at the first
        // reading.
        m_clock = [] {
            static QElapsedTimer timer;
            if (!timer.isValid())
                timer.start();
            return timer.nsecsElapsed() / 1000;
        };
    }
}

// Uses the same preparation as displayOrder, with text forms kept in case one side is not a
// number.
int VeltrumTableState::compareKeys(const QVariant& x, const QVariant& y)
{
    PreparedKeys keys(2);
    keys.set(0, x, true);
    keys.set(1, y, true);
    return keys.compare(0, 1);
}

void VeltrumTableState::startSort(const QString& column, bool ascending)
{
    if (m_sortStarted)
        return;
    m_sortStarted = true;
    m_sortColumn = column;
    m_ascending = ascending;
}

void VeltrumTableState::headerClicked(const QString& column)
{
    m_sortStarted = true;
    if (column == m_sortColumn) {
        m_ascending = !m_ascending;
    } else {
        m_sortColumn = column;
        m_ascending = true;
    }
}

QList<int> VeltrumTableState::displayOrder(int rowCount, const QList<VeltrumSortColumn>& columns) const
{
    QList<int> order(rowCount);
    for (int i = 0; i < rowCount; ++i)
        order[i] = i;
    // No sort yet, an unknown column or one without a sort key leaves the rows in source order.
    const auto column = std::find_if(columns.begin(), columns.end(),
                                     [&](const VeltrumSortColumn& c) { return c.id == m_sortColumn && c.sortKey; });
    if (column == columns.end())
        return order;
    PreparedKeys keys(rowCount);
    bool allNumbers = true;
    for (int i = 0; i < rowCount; ++i) {
        keys.set(i, column->sortKey(i), false);
        allNumbers = allNumbers && keys.isNumberAt(i);
    }
    // A column that mixes numbers and texts compares the numbers by their text forms too.
    if (!allNumbers) {
        // The first pass left numbers without a text form. They get it now, which asks sortKey a
        // second time for those rows.
        for (int i = 0; i < rowCount; ++i) {
            if (keys.isNumberAt(i))
                keys.set(i, column->sortKey(i), true);
        }
    }
    const bool ascending = m_ascending;
    // Descending turns the test round, not the result, so equal keys still give false both ways,
    // as std::sort requires. It also puts NaN first.
    std::sort(order.begin(), order.end(), [&](int a, int b) {
        const int k = keys.compare(a, b);
        return ascending ? k < 0 : k > 0;
    });
    return order;
}

// The cursor's row counts if it is still shown; otherwise the first selected row in display order,
// and -1 if there is none.
int VeltrumTableState::currentIndex(const QStringList& order, const QStringList& selected) const
{
    if (m_cursor) {
        const int i = order.indexOf(*m_cursor);
        if (i >= 0)
            return i;
    }
    if (!selected.isEmpty()) {
        for (int i = 0; i < order.size(); ++i) {
            if (selected.contains(order[i]))
                return i;
        }
    }
    return -1;
}

VeltrumTableOutcome VeltrumTableState::click(const QStringList& order, const QStringList& selected, int index,
                                             Qt::KeyboardModifiers modifiers, bool multiSelect)
{
    VeltrumTableOutcome out;
    if (index < 0 || index >= order.size())
        return out;
    out.consumed = true;
    const QString k = order[index];
    const bool command = modifiers & (Qt::ControlModifier | Qt::MetaModifier);
    if (multiSelect && command) {
        QStringList next = selected;
        if (next.contains(k)) {
            next.removeAll(k);
        } else {
            next << k;
        }
        out.selection = next;
        // The anchor moves here even when the click deselected the row.
        m_anchor = k;
    } else if (multiSelect && (modifiers & Qt::ShiftModifier) && m_anchor) {
        const int a = order.indexOf(*m_anchor);
        // The anchor stays, so further Shift clicks pivot on it: from row 2, a click on 5 selects
        // 2 to 5, then one on 1 selects 1 to 2.
        out.selection = a >= 0 ? range(order, std::min(a, index), std::max(a, index)) : QStringList{k};
    } else {
        out.selection = QStringList{k};
        m_anchor = k;
    }
    m_cursor = k;

    // Times are kept per key, so quick clicks on two different rows do not pair up. A completed
    // pair is forgotten: after clicks at 0 and 300 ms, one at 400 ms starts a new pair.
    const qint64 now = m_clock();
    const auto last = m_lastClick.constFind(k);
    if (last != m_lastClick.constEnd() && now - *last < kDoubleClickUs) {
        m_lastClick.remove(k);
        out.activate = index;
    } else {
        m_lastClick.insert(k, now);
    }
    return out;
}

// Finds a row by the start of its name. With Alpha, Beta and Bravo, "b" finds Beta and a second
// "b" steps on to Bravo, while "b" then "r" seeks "br". A pause of over a second starts a new
// word.
VeltrumTableOutcome VeltrumTableState::typed(const QStringList& order, const QStringList& selected,
                                             const QStringList& names, const QString& text)
{
    VeltrumTableOutcome out;
    const int n = int(std::min(order.size(), names.size()));
    if (n == 0 || text.isEmpty())
        return out;
    const qint64 now = m_clock();
    if (m_sought.isEmpty() || now - m_lastTyped > kTypeAheadUs)
        m_sought.clear();
    m_lastTyped = now;
    // The same letter again steps through the rows that start with it.
    const bool again = m_sought.size() == 1 && text.compare(m_sought, Qt::CaseInsensitive) == 0;
    if (!again)
        m_sought += text;
    const int current = currentIndex(order, selected);
    // A growing prefix tries the current row first, so it stays while it still matches; a repeated
    // letter starts one row further. The search wraps round the end.
    const int first = current < 0 ? 0 : (again ? current + 1 : current);
    for (int k = 0; k < n; ++k) {
        const int i = (first + k) % n;
        if (!names[i].startsWith(m_sought, Qt::CaseInsensitive))
            continue;
        out.consumed = true;
        out.selection = QStringList{order[i]};
        out.scrollTo = i;
        m_anchor = order[i];
        m_cursor = order[i];
        return out;
    }
    out.consumed = true;  // nothing matches: the keystroke is still the table's
    return out;
}

// A row inside the selection leaves it alone and the menu covers all of it; a row outside becomes
// the selection.
VeltrumTableOutcome VeltrumTableState::rightClick(const QStringList& order, const QStringList& selected, int index)
{
    VeltrumTableOutcome out;
    if (index < 0 || index >= order.size())
        return out;
    out.consumed = true;
    const QString k = order[index];
    if (!selected.contains(k)) {
        out.selection = QStringList{k};
        m_anchor = k;
        out.menuKeys = {k};
    } else {
        out.menuKeys = selected;
    }
    return out;
}

VeltrumTableOutcome VeltrumTableState::key(const QStringList& order, const QStringList& selected, int key,
                                           Qt::KeyboardModifiers modifiers, bool multiSelect)
{
    VeltrumTableOutcome out;
    const int n = order.size();
    // Also keeps std::clamp below from getting an upper bound under its lower one.
    if (n == 0)
        return out;
    const int c = currentIndex(order, selected);
    const auto clamp = [n](int i) { return std::clamp(i, 0, n - 1); };
    std::optional<int> target;
    switch (key) {
    case Qt::Key_Down:
        // With no current row c is -1, so Down lands on row 0. At the last row it stays there and
        // is still consumed.
        target = clamp(c + 1);
        break;
    case Qt::Key_Up:
        target = c > 0 ? c - 1 : 0;
        break;
    case Qt::Key_Home:
        target = 0;
        break;
    case Qt::Key_End:
        target = n - 1;
        break;
    case Qt::Key_PageDown:
        target = clamp(c + kPage);
        break;
    case Qt::Key_PageUp:
        target = clamp(c - kPage);
        break;
    default:
        break;
    }
    if (target) {
        const int t = *target;
        const QString k = order[t];
        // The anchor stays while the cursor moves on: from anchor 4, reaching row 6 selects 4 to
        // 6.
        if (multiSelect && (modifiers & Qt::ShiftModifier) && m_anchor) {
            const int a = order.indexOf(*m_anchor);  // -1 when the anchor row is not shown
            out.selection = range(order, std::max(0, std::min(a, t)), std::max(a, t));
        } else {
            out.selection = QStringList{k};
            m_anchor = k;
        }
        m_cursor = k;
        out.scrollTo = t;
        out.consumed = true;
        return out;
    }
    const bool command = modifiers & (Qt::ControlModifier | Qt::MetaModifier);
    if (key == Qt::Key_A && command && multiSelect) {
        out.selection = order;
        out.consumed = true;
        return out;
    }
    // Without a current row the key is left unconsumed, so the caller can pass it on.
    if ((key == Qt::Key_Return || key == Qt::Key_Enter) && c >= 0) {
        out.consumed = true;
        out.activate = c;
    }
    return out;
}
