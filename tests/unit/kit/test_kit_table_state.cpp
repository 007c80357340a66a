// The data table's rules without a widget: sort order, clicks, keys, double-click timing.
#include "kit/veltrum_table_state.h"

#include <QTest>
#include <cmath>

namespace {
using Keys = QStringList;
const Keys kRows = {"a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k", "l", "m", "n", "o"};

// Sorts one column of keys and returns the keys' texts in display order.
QStringList sorted(const QVariantList& keys, bool ascending = true, const QString& column = "col")
{
    VeltrumTableState state;
    state.startSort(column, ascending);
    const QList<int> order = state.displayOrder(keys.size(), {{"col", [&](int i) { return keys[i]; }}});
    QStringList out;
    for (int i : order)
        out << (keys[i].isValid() ? keys[i].toString() : "<absent>");
    return out;
}
}  // namespace

class TestKitTableState : public QObject {
    Q_OBJECT

private slots:
    void sorting_data()
    {
        QTest::addColumn<QVariantList>("keys");
        QTest::addColumn<bool>("ascending");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("numbers") << QVariantList{2, 10, 9} << true << QStringList{"2", "9", "10"};
        QTest::newRow("numbers descending") << QVariantList{2, 10, 9} << false << QStringList{"10", "9", "2"};
        QTest::newRow("same values as texts") << QVariantList{"2", "10", "9"} << true << QStringList{"10", "2", "9"};
        QTest::newRow("case ignored") << QVariantList{"gamma", "Beta", "alpha"} << true
                                      << QStringList{"alpha", "Beta", "gamma"};
        QTest::newRow("absent sorts as null")
            << QVariantList{"one", QVariant(), "nine"} << true << QStringList{"nine", "<absent>", "one"};
        QTest::newRow("prefix first") << QVariantList{"abc", "ab", "a"} << true << QStringList{"a", "ab", "abc"};
        QTest::newRow("number against text by text form") << QVariantList{"9a", 10} << true << QStringList{"10", "9a"};
        QTest::newRow("large integers exactly")
            << QVariantList{qlonglong(9007199254740993), qlonglong(9007199254740992)} << true
            << QStringList{"9007199254740992", "9007199254740993"};
    }

    // NaN (a coverage figure the server could not work out) has no order against numbers;
    // without one std::sort may read past the rows.
    void nanSortsAfterEveryNumber()
    {
        const double nan = std::nan("");
        QCOMPARE(sorted({2.5, nan, 1.0, nan, -3.0}), (QStringList{"-3", "1", "2.5", "nan", "nan"}));
        QCOMPARE(sorted({2.5, nan, 1.0}, false), (QStringList{"nan", "2.5", "1"}));
        QVariantList many;
        for (int i = 0; i < 200; ++i)
            many << (i % 3 == 0 ? nan : double((i * 37) % 101));
        const QStringList order = sorted(many);
        QCOMPARE(order.size(), 200);
        const qsizetype firstNan = order.indexOf("nan");
        QCOMPARE(order.mid(firstNan), QStringList(67, "nan"));
        for (qsizetype i = 1; i < firstNan; ++i)
            QVERIFY(order[i - 1].toDouble() <= order[i].toDouble());
    }

    void sorting()
    {
        QFETCH(QVariantList, keys);
        QFETCH(bool, ascending);
        QFETCH(QStringList, expected);
        QCOMPARE(sorted(keys, ascending), expected);
    }

    void sortColumnWithoutKeyKeepsGivenOrder()
    {
        VeltrumTableState state;
        state.startSort("name", true);
        const QList<int> order =
            state.displayOrder(3, {{"name", {}}, {"other", [](int i) { return QVariant(3 - i); }}});
        QCOMPARE(order, (QList<int>{0, 1, 2}));
    }

    void headerClicksAndLaterInitialValues()
    {
        VeltrumTableState state;
        state.startSort("name", true);
        state.headerClicked("number");
        QCOMPARE(state.sortColumn(), QString("number"));
        QVERIFY(state.ascending());
        state.headerClicked("number");
        QVERIFY(!state.ascending());
        // A rebuild with other initial values does not reset the user's choice.
        state.startSort("name", true);
        QCOMPARE(state.sortColumn(), QString("number"));
        QVERIFY(!state.ascending());
    }

    void clicks_data()
    {
        QTest::addColumn<bool>("multi");
        QTest::addColumn<Keys>("selected");
        QTest::addColumn<QString>("anchorClick");  // a plain click first, to set the anchor ("" none)
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<Keys>("expected");
        QTest::addColumn<QString>("anchorAfter");
        const int cmd = Qt::ControlModifier, shift = Qt::ShiftModifier;
        QTest::newRow("plain") << true << Keys{"a", "b"} << "" << 3 << 0 << Keys{"d"} << "d";
        QTest::newRow("command adds") << true << Keys{"a"} << "" << 2 << cmd << Keys{"a", "c"} << "c";
        QTest::newRow("command removes") << true << Keys{"a", "c"} << "" << 2 << cmd << Keys{"a"} << "c";
        QTest::newRow("meta counts as command")
            << true << Keys{"a"} << "" << 1 << int(Qt::MetaModifier) << Keys{"a", "b"} << "b";
        QTest::newRow("shift range down") << true << Keys{"b"} << "b" << 4 << shift << Keys{"b", "c", "d", "e"} << "b";
        QTest::newRow("shift range up") << true << Keys{"e"} << "e" << 2 << shift << Keys{"c", "d", "e"} << "e";
        QTest::newRow("shift without anchor") << true << Keys{} << "" << 2 << shift << Keys{"c"} << "c";
        QTest::newRow("single: command") << false << Keys{"a"} << "" << 2 << cmd << Keys{"c"} << "c";
        QTest::newRow("single: shift") << false << Keys{"b"} << "b" << 4 << shift << Keys{"e"} << "e";
    }

    void clicks()
    {
        QFETCH(bool, multi);
        QFETCH(Keys, selected);
        QFETCH(QString, anchorClick);
        QFETCH(int, index);
        QFETCH(int, modifiers);
        QFETCH(Keys, expected);
        QFETCH(QString, anchorAfter);
        qint64 now = 0;
        VeltrumTableState state([&] { return now; });
        if (!anchorClick.isEmpty())
            state.click(kRows, selected, kRows.indexOf(anchorClick), {}, multi);
        now += 1'000'000;
        const VeltrumTableOutcome out = state.click(kRows, selected, index, Qt::KeyboardModifiers(modifiers), multi);
        QVERIFY(out.consumed);
        QCOMPARE(out.selection.value(), expected);
        QCOMPARE(state.anchor().value_or(""), anchorAfter);
        QCOMPARE(state.cursor().value_or(""), kRows[index]);
    }

    void shiftClickWithAnchorNoLongerShown()
    {
        VeltrumTableState state;
        state.click({"x", "a", "b"}, {}, 0, {}, true);  // anchor x
        const Keys reloaded = {"a", "b", "c"};  // x is filtered out
        const VeltrumTableOutcome out = state.click(reloaded, {"x"}, 2, Qt::ShiftModifier, true);
        QCOMPARE(out.selection.value(), Keys{"c"});
        QCOMPARE(state.anchor().value(), QString("x"));
    }

    void doubleClickTiming_data()
    {
        QTest::addColumn<qint64>("gapUs");
        QTest::addColumn<int>("secondIndex");
        QTest::addColumn<int>("activated");
        QTest::newRow("300 ms same row") << qint64(300'000) << 1 << 1;
        QTest::newRow("349.999 ms same row") << qint64(349'999) << 1 << 1;
        QTest::newRow("350 ms same row") << qint64(350'000) << 1 << -1;
        QTest::newRow("400 ms same row") << qint64(400'000) << 1 << -1;
        QTest::newRow("300 ms other row") << qint64(300'000) << 2 << -1;
    }

    void doubleClickTiming()
    {
        QFETCH(qint64, gapUs);
        QFETCH(int, secondIndex);
        QFETCH(int, activated);
        qint64 now = 5'000'000;
        VeltrumTableState state([&] { return now; });
        QCOMPARE(state.click(kRows, {}, 1, {}, true).activate, -1);
        now += gapUs;
        QCOMPARE(state.click(kRows, {"b"}, secondIndex, {}, true).activate, activated);
    }

    void thirdQuickClickStartsOver()
    {
        qint64 now = 0;
        VeltrumTableState state([&] { return now; });
        state.click(kRows, {}, 0, {}, false);
        now += 100'000;
        QCOMPARE(state.click(kRows, {"a"}, 0, {}, false).activate, 0);
        now += 100'000;
        QCOMPARE(state.click(kRows, {"a"}, 0, {}, false).activate, -1);
    }

    void rightClick()
    {
        VeltrumTableState state;
        // On an unselected row while three others are selected: just that row.
        VeltrumTableOutcome out = state.rightClick(kRows, {"a", "b", "c"}, 5);
        QCOMPARE(out.selection.value(), Keys{"f"});
        QCOMPARE(out.menuKeys, Keys{"f"});
        QCOMPARE(state.anchor().value(), QString("f"));
        // On a selected row: the whole selection, unchanged.
        out = state.rightClick(kRows, {"a", "b", "c"}, 1);
        QVERIFY(!out.selection);
        QCOMPARE(out.menuKeys, (Keys{"a", "b", "c"}));
    }

    void keys_data()
    {
        QTest::addColumn<bool>("multi");
        QTest::addColumn<Keys>("selected");
        QTest::addColumn<QString>("cursorClick");  // click (and so cursor and anchor) first; "" none
        QTest::addColumn<QList<int>>("presses");  // keys, pressed in turn (Shift via modifiers)
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<Keys>("expected");
        const int shift = Qt::ShiftModifier;
        using K = QList<int>;
        QTest::newRow("down with nothing selected") << true << Keys{} << "" << K{Qt::Key_Down} << 0 << Keys{"a"};
        QTest::newRow("up with nothing selected") << true << Keys{} << "" << K{Qt::Key_Up} << 0 << Keys{"a"};
        QTest::newRow("down from selection") << true << Keys{"c"} << "" << K{Qt::Key_Down} << 0 << Keys{"d"};
        QTest::newRow("down stops at last") << true << Keys{"o"} << "o" << K{Qt::Key_Down} << 0 << Keys{"o"};
        QTest::newRow("up stops at first") << true << Keys{"a"} << "a" << K{Qt::Key_Up} << 0 << Keys{"a"};
        QTest::newRow("home") << true << Keys{"f"} << "f" << K{Qt::Key_Home} << 0 << Keys{"a"};
        QTest::newRow("end") << true << Keys{"f"} << "f" << K{Qt::Key_End} << 0 << Keys{"o"};
        QTest::newRow("page down") << true << Keys{"b"} << "b" << K{Qt::Key_PageDown} << 0 << Keys{"l"};
        QTest::newRow("page down near the end") << true << Keys{"j"} << "j" << K{Qt::Key_PageDown} << 0 << Keys{"o"};
        QTest::newRow("page up") << true << Keys{"m"} << "m" << K{Qt::Key_PageUp} << 0 << Keys{"c"};
        QTest::newRow("page up near the start") << true << Keys{"e"} << "e" << K{Qt::Key_PageUp} << 0 << Keys{"a"};
        QTest::newRow("shift down twice extends")
            << true << Keys{"b"} << "b" << K{Qt::Key_Down, Qt::Key_Down} << shift << Keys{"b", "c", "d"};
        QTest::newRow("shift up from anchor") << true << Keys{"d"} << "d" << K{Qt::Key_Up} << shift << Keys{"c", "d"};
        QTest::newRow("shift without multi") << false << Keys{"b"} << "b" << K{Qt::Key_Down} << shift << Keys{"c"};
        QTest::newRow("shift end") << true << Keys{"m"} << "m" << K{Qt::Key_End} << shift << Keys{"m", "n", "o"};
    }

    void keys()
    {
        QFETCH(bool, multi);
        QFETCH(Keys, selected);
        QFETCH(QString, cursorClick);
        QFETCH(QList<int>, presses);
        QFETCH(int, modifiers);
        QFETCH(Keys, expected);
        VeltrumTableState state;
        if (!cursorClick.isEmpty())
            state.click(kRows, selected, kRows.indexOf(cursorClick), {}, multi);
        Keys current = selected;
        VeltrumTableOutcome out;
        for (int key : presses) {
            out = state.key(kRows, current, key, Qt::KeyboardModifiers(modifiers), multi);
            QVERIFY(out.consumed);
            current = out.selection.value();
        }
        QCOMPARE(current, expected);
        QCOMPARE(out.scrollTo, kRows.indexOf(state.cursor().value()));
    }

    void shiftKeyWithAnchorFilteredOutStartsAtFirstRow()
    {
        VeltrumTableState state;
        state.click({"z", "a", "b", "c"}, {}, 0, {}, true);  // anchor and cursor z
        const Keys shown = {"a", "b", "c"};
        const VeltrumTableOutcome out = state.key(shown, {"z"}, Qt::Key_Down, Qt::ShiftModifier, true);
        // Cursor not shown and nothing selected shown: c = -1, target 0; the range runs from the first row.
        QCOMPARE(out.selection.value(), Keys{"a"});
    }

    void selectAllAndReturn()
    {
        VeltrumTableState state;
        VeltrumTableOutcome out = state.key(kRows, {"b"}, Qt::Key_A, Qt::ControlModifier, true);
        QVERIFY(out.consumed);
        QCOMPARE(out.selection.value(), kRows);
        out = state.key(kRows, {"b"}, Qt::Key_A, Qt::ControlModifier, false);
        QVERIFY(!out.consumed);
        QVERIFY(!out.selection);

        out = state.key(kRows, {}, Qt::Key_Return, {}, true);
        QVERIFY(!out.consumed);  // nothing selected: the screen gets Return
        out = state.key(kRows, {"c"}, Qt::Key_Enter, {}, true);
        QVERIFY(out.consumed);
        QCOMPARE(out.activate, 2);

        QVERIFY(!state.key({}, {}, Qt::Key_Down, {}, true).consumed);  // no rows: passed on
        QVERIFY(!state.key(kRows, {"c"}, Qt::Key_X, {}, true).consumed);
    }

    // Typing the start of a name selects the row; within a second letters add up, and the
    // same letter again steps through the rows that start with it.
    void typeToSelect()
    {
        const Keys order = {"k1", "k2", "k3", "k4", "k5"};
        const QStringList names = {"Alpha", "Bravo", "Bravo Two", "alpine", "Charlie"};
        const struct {
            const char* what;
            QStringList typed;  // each typed 100 ms after the last, "|" a pause of two seconds
            QString selected;
        } cases[] = {
            {"first match, any case", {"b"}, "k2"},
            {"letters add up", {"a", "l", "p", "i"}, "k4"},
            {"same letter steps on", {"b", "b"}, "k3"},
            {"and wraps", {"a", "a", "a"}, "k1"},
            {"a pause starts over", {"b", "r", "|", "c"}, "k5"},
            {"no match keeps the row", {"b", "z"}, "k2"},
        };
        for (const auto& c : cases) {
            qint64 now = 0;
            VeltrumTableState state([&] { return now; });
            QStringList selected;
            for (const QString& t : c.typed) {
                if (t == "|") {
                    now += 2'000'000;
                    continue;
                }
                now += 100'000;
                const VeltrumTableOutcome out = state.typed(order, selected, names, t);
                QVERIFY2(out.consumed, c.what);
                if (out.selection)
                    selected = *out.selection;
            }
            QVERIFY2(selected == QStringList{c.selected}, c.what);
            QCOMPARE(state.cursor(), std::optional<QString>(c.selected));
        }
    }
};

QTEST_MAIN(TestKitTableState)
#include "test_kit_table_state.moc"
