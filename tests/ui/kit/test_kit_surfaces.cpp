// Sheets, dialogs, menus, selects, the splits and the table as widgets.
#include "kit/veltrum_button.h"
#include "kit/veltrum_dialog.h"
#include "kit/veltrum_label.h"
#include "kit/veltrum_menu.h"
#include "kit/veltrum_overlay.h"
#include "kit/veltrum_select.h"
#include "kit/veltrum_sheet.h"
#include "kit/veltrum_split_divider.h"
#include "kit/veltrum_split_pane.h"
#include "kit/veltrum_split_view.h"
#include "kit/veltrum_table.h"
#include "kit/veltrum_theme.h"

#include <QAccessible>
#include <QApplication>
#include <QElapsedTimer>
#include <QLayout>
#include <QMouseEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

namespace {
// Runs the event loop until `done` or a timeout; never hangs on a task that fails.
bool spinUntil(const std::function<bool()>& done, int ms = 2000)
{
    // The condition is asked before the first wait, so one that already holds returns at once.
    // Each round then lets events run for 10 ms until the time is up.
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < ms)
        QTest::qWait(10);
    // Asked once more after the loop, so a condition that came true during the last wait still
    // counts as met.
    return done();
}

// Opens a sheet and sets *finished once it has closed. The coroutine runs up to its co_await
// during the call, so the sheet is already open when the call returns and callers can look up its
// overlay straight away. The pointer leads to a local variable of the caller, who must wait for it
// to turn true before returning.
QCoro::Task<> trackSheet(QWidget* window, bool* finished, int bodyHeight)
{
    // The body is built inside the callback, when the sheet asks for it. Its height is captured by
    // value and so does not depend on the caller's variables.
    co_await showVeltrumSheet(window, [bodyHeight] {
        auto body = new QWidget;
        body->setMinimumHeight(bodyHeight);
        return new VeltrumSheet("Title", "Subtitle", body, {new VeltrumButton("Close")}, 440);
    });
    *finished = true;
}

// Like trackSheet(), but it also keeps the answer. *result is written before *finished, so a
// caller who sees finished as true can read the result.
QCoro::Task<> trackDialog(QWidget* window, std::optional<bool>* result, bool* finished)
{
    QList<VeltrumDialogAction<bool>> actions;
    actions.append({QStringLiteral("Keep editing"), false});
    // Stands second in the list, so the test finds its button as "dialog-action-1", counting from
    // 0. Pressing it yields true.
    actions.append({QStringLiteral("Reload"), true, true});
    *result = co_await showVeltrumDialog<bool>(window, QStringLiteral("Changed by someone else"),
                                               QStringLiteral("Reload?"), actions);
    *finished = true;
}

// A horizontal drag by `dx` on a divider, as press, move and release.
void drag(QWidget* divider, int dx)
{
    // Lies close to the left edge, so that the press lands on a narrow divider.
    const QPointF start(3, 10);
    const QPointF end = start + QPointF(dx, 0);
    auto send = [&](QEvent::Type type, QPointF at, Qt::MouseButtons buttons) {
        // The global position is worked out from the local one as each event is sent. The buttons
        // argument is the state that goes with the event: left held for press and move, nothing
        // held for release.
        QMouseEvent e(type, at, divider->mapToGlobal(at), Qt::LeftButton, buttons, Qt::NoModifier);
        // sendEvent() delivers at once and does not keep the event, so a local one will do, and
        // the resulting widths can be checked as soon as drag() returns. It also reaches the
        // divider when the point lies far outside it.
        QApplication::sendEvent(divider, &e);
    };
    send(QEvent::MouseButtonPress, start, Qt::LeftButton);
    send(QEvent::MouseMove, end, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, end, Qt::NoButton);
}

// Takes the last entry of the open overlays as the top one. The result is null when nothing is
// open, so it needs a check before use.
VeltrumOverlay* topOverlay(QWidget* window)
{
    const auto open = VeltrumOverlay::openIn(window);
    return open.isEmpty() ? nullptr : open.last();
}
}  // namespace

// Opens sheets, dialogs, menus and selects in a window, and puts splits and tables to work as
// widgets, then checks what closed, what was reported and which sizes came out. Overlays are
// looked up through their window with topOverlay(). Sheets and dialogs finish through the event
// loop: trackSheet() or trackDialog() sets a flag, and the test waits for it with spinUntil()
// before the locals behind that flag go away. Menu actions and table reports are read directly
// after the input.
class TestKitSurfaces : public QObject {
    Q_OBJECT

private slots:
    // The theme is shared by all widgets of the program, so the brightness is fixed again before
    // each test.
    void init() { VeltrumTheme::instance()->setForcedBrightness(VeltrumBrightness::light); }

    // Runs the test twice, once for each way out of a sheet, so that a failure names the one that
    // broke.
    void sheetClosesOnEscapeAndBarrier_data()
    {
        QTest::addColumn<bool>("byEscape");
        QTest::newRow("escape") << true;
        QTest::newRow("barrier") << false;
    }

    void sheetClosesOnEscapeAndBarrier()
    {
        QFETCH(bool, byEscape);
        QWidget window;
        window.resize(800, 600);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        bool finished = false;
        trackSheet(&window, &finished, 100);
        VeltrumOverlay* overlay = topOverlay(&window);
        QVERIFY(overlay);
        // Opening must move the focus to the panel or something inside it. The Escape below is
        // sent to whatever has the focus, so it would miss the sheet otherwise.
        QVERIFY(overlay->panel()->isAncestorOf(QApplication::focusWidget()) || overlay->panel()->hasFocus());
        if (byEscape) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        } else {
            // The overlay takes clicks beside the panel too. The point (5, 5) is in the corner of
            // an 800 x 600 window, well away from the centred sheet.
            QTest::mouseClick(overlay, Qt::LeftButton, {}, QPoint(5, 5));
        }
        // Closing is not immediate. The wait also keeps `finished` alive until the coroutine has
        // written to it.
        QVERIFY(spinUntil([&] { return finished; }));
        QVERIFY(VeltrumOverlay::openIn(&window).isEmpty());
    }

    void tallSheetScrollsItsBody()
    {
        QWidget window;
        window.resize(800, 400);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        bool finished = false;
        trackSheet(&window, &finished, 900);
        auto sheet = qobject_cast<VeltrumSheet*>(topOverlay(&window)->panel());
        QVERIFY(sheet);
        // The body asks for 900 px in a window of 400, so the sheet stops at 400 - 80 = 320 px and
        // the body has to scroll.
        QCOMPARE(sheet->height(), 400 - 80);
        // The scroll range is known only once the layout has run, hence the wait. A maximum above
        // 0 means that there is something to scroll.
        QVERIFY(spinUntil([&] { return sheet->bodyArea()->verticalScrollBar()->maximum() > 0; }));
        // Buttons stay inside the panel.
        QVERIFY(sheet->rect().contains(sheet->actionRow()->geometry()));
        // Closes the sheet from code, so that the coroutine ends while `finished` still exists.
        popVeltrumRoute(sheet);
        QVERIFY(spinUntil([&] { return finished; }));
    }

    void sheetFollowsItsContent()
    {
        QWidget window;
        window.resize(800, 600);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        bool finished = false;
        trackSheet(&window, &finished, 100);
        auto sheet = qobject_cast<VeltrumSheet*>(topOverlay(&window)->panel());
        QVERIFY(sheet);
        const int before = sheet->height();
        // Something in the body appears after the sheet opened: the sheet grows to show it
        // and stays centred, instead of scrolling a body that would fit.
        auto body = sheet->bodyArea()->widget()->layout()->itemAt(0)->widget();
        // The minimum goes from 100 to 200 px, which is why the sheet must end up exactly 100 px
        // taller.
        body->setMinimumHeight(200);
        // The new height arrives through the event loop, so it is waited for and not read at once.
        QVERIFY(spinUntil([&] { return sheet->height() == before + 100; }));
        // Centred again after growing: a sheet 300 px high would sit at (600 - 300) / 2 = 150.
        QCOMPARE(sheet->y(), (600 - sheet->height()) / 2);
        QCOMPARE(sheet->bodyArea()->verticalScrollBar()->maximum(), 0);
        popVeltrumRoute(sheet);
        QVERIFY(spinUntil([&] { return finished; }));
    }

    // A dialog wants an explicit answer, unlike a sheet, so neither Escape nor a click beside it
    // may end it. Only one of its buttons does, and its value becomes the result.
    void dialogIgnoresEscapeAndBarrierAndReturnsValue()
    {
        QWidget window;
        window.resize(800, 600);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        std::optional<bool> result;
        bool finished = false;
        trackDialog(&window, &result, &finished);
        VeltrumOverlay* overlay = topOverlay(&window);
        QTest::keyClick(overlay, Qt::Key_Escape);
        QTest::mouseClick(overlay, Qt::LeftButton, {}, QPoint(5, 5));
        // Closing takes time, so checking straight after the click would prove nothing. The wait
        // gives a wrongly started close the chance to finish and be noticed.
        QTest::qWait(350);
        QVERIFY(!finished);
        auto reload = overlay->findChild<VeltrumButton*>("dialog-action-1");
        QVERIFY(reload);
        QTest::qWait(300);  // past the opening transition
        QTest::mouseClick(reload, Qt::LeftButton);
        QVERIFY(spinUntil([&] { return finished; }));
        // The result starts out empty, so true can only have come from the Reload action.
        QCOMPARE(result, std::optional<bool>(true));
    }

    // The arguments are the size of the window, the size of the menu and the point asked for. The
    // menu starts at that point unless it would come closer than 4 px to an edge, and the two
    // directions are settled separately.
    void menuPlacementKeepsFourPixelsInside()
    {
        // 790 + 180 runs past the right edge, so x moves back to 616 while y keeps its 50.
        QCOMPARE(veltrumMenuPlacement({800, 600}, {180, 100}, {790, 50}), QPoint(800 - 180 - 4, 50));
        QCOMPARE(veltrumMenuPlacement({800, 600}, {180, 100}, {10, 590}), QPoint(10, 600 - 100 - 4));
        QCOMPARE(veltrumMenuPlacement({800, 600}, {180, 100}, {0, 0}), QPoint(4, 4));
        // The window is narrower than the menu: 100 - 180 - 4 gives -84, and the left margin wins
        // with 4, so the start of the menu stays in view.
        QCOMPARE(veltrumMenuPlacement({100, 600}, {180, 100}, {50, 50}), QPoint(4, 50));
    }

    void menuClosesBeforeItsActionRuns()
    {
        QWidget window;
        window.resize(800, 600);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // Starts as true so that the test fails both when the action finds a menu still open and
        // when it never runs.
        bool menuOpenDuringAction = true;
        showVeltrumMenu(&window,
                        {{"Open", [&] { menuOpenDuringAction = !VeltrumOverlay::openIn(&window).isEmpty(); }, {}}},
                        {790, 100});
        VeltrumOverlay* overlay = topOverlay(&window);
        QVERIFY(overlay);
        QWidget* panel = overlay->panel();
        // QRect::right() is the last pixel inside, hence the + 1. Asked for at x = 790, the menu
        // is pushed back until it ends 4 px before the window does.
        QCOMPARE(panel->geometry().right() + 1, 800 - 4);
        // Twelve pixels below the top of the panel falls on its first item.
        QTest::mouseClick(panel, Qt::LeftButton, {}, QPoint(panel->width() / 2, 12));
        // Read without a wait: the menu has closed and the action has run by the time the click
        // returns.
        QVERIFY(!menuOpenDuringAction);
    }

    // A menu opened by a widget that then goes (a section switched by a shortcut under the
    // menu) closes, and its items, which capture that widget, never run.
    void menuGoesWithTheWidgetThatOpenedIt()
    {
        QWidget window;
        window.resize(800, 600);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // Only the opener of the menu. The overlay itself belongs to the window and would outlive
        // this widget if nothing closed it.
        auto screen = new QWidget(&window);
        int runs = 0;
        showVeltrumMenu(screen, {{"Open", [&runs] { ++runs; }, {}}}, {10, 10});
        VeltrumOverlay* overlay = topOverlay(&window);
        QVERIFY(overlay);
        // A QPointer turns null when the panel is deleted, so the check further down never touches
        // a dead widget.
        QPointer<QWidget> panel = overlay->panel();
        // The overlay must be gone directly after this, with no event loop in between to tidy up.
        delete screen;
        QVERIFY(VeltrumOverlay::openIn(&window).isEmpty());
        // The panel object may still exist for a while after closing. A click that reaches it then
        // must not run the item either.
        if (panel)
            QTest::mouseClick(panel, Qt::LeftButton, {}, QPoint(panel->width() / 2, 12));
        QCOMPARE(runs, 0);
    }

    void menuIsUsedFromTheKeyboard()
    {
        QWidget window;
        window.resize(800, 600);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QString chosen;
        // Opens a new menu for each case and returns its panel. The items record their choice in
        // `chosen`, which is captured by reference and emptied before each round.
        auto open = [&] {
            showVeltrumMenu(&window,
                            {{"Open timeline", [&] { chosen = "open"; }, {}},
                             {"Sources", [&] { chosen = "sources"; }, {}},
                             {"Scout for sources", [&] { chosen = "scout"; }, {}}},
                            {10, 10});
            return topOverlay(&window)->panel();
        };
        const struct {
            QList<int> keys;
            QString text;
            QString chosen;
        } cases[] = {
            {{Qt::Key_Down, Qt::Key_Return}, {}, "open"},
            {{Qt::Key_Down, Qt::Key_Down, Qt::Key_Space}, {}, "sources"},
            {{Qt::Key_Up, Qt::Key_Enter}, {}, "scout"},  // Up from nothing: the last
            {{Qt::Key_End, Qt::Key_Down, Qt::Key_Return}, {}, "open"},  // wraps
            {{}, "s", "sources"},  // typed: the next that starts so
            {{}, "ss", "scout"},
            {{Qt::Key_Down, Qt::Key_Escape, Qt::Key_Return}, {}, ""},  // Escape closes without a choice
        };
        for (const auto& c : cases) {
            chosen.clear();
            QWidget* panel = open();
            // The menu takes the focus as it opens, so it can be used from the keyboard without a
            // click first.
            QVERIFY(panel->hasFocus());
            for (QChar ch : c.text)
                QTest::keyClick(panel, ch.toLatin1());
            for (int key : c.keys) {
                // Ends the case once the menu has gone, so that keys left over are not sent to
                // whatever has the focus behind it. The Return after Escape is such a key.
                if (VeltrumOverlay::openIn(&window).isEmpty())
                    break;
                QTest::keyClick(QApplication::focusWidget(), Qt::Key(key));
            }
            // Typing only moves the highlight, and Return makes the choice: "s" stops on Sources,
            // and "ss" goes on to Scout for sources.
            if (!c.text.isEmpty())
                QTest::keyClick(panel, Qt::Key_Return);
            // The next round begins only when no overlay is left, so topOverlay() cannot return
            // the menu of the round before.
            QVERIFY(spinUntil([&] { return VeltrumOverlay::openIn(&window).isEmpty(); }));
            QCOMPARE(chosen, c.chosen);
        }
    }

    // With no items there must not even be an overlay, since it would lie over the window with
    // nothing to choose.
    void emptyMenuShowsNothing()
    {
        QWidget window;
        window.show();
        showVeltrumMenu(&window, {}, {10, 10});
        QVERIFY(VeltrumOverlay::openIn(&window).isEmpty());
    }

    void selectOpensOnlyWithHandler()
    {
        QWidget window;
        window.resize(600, 400);
        auto select = new VeltrumSelect(180, &window);
        select->move(20, 20);
        select->setOptions({{1, "One"}, {2, "Two"}});
        // No option has the value 5, so the select shows its placeholder instead of a title.
        select->setValue(5);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QVERIFY(select->showsPlaceholder());
        QCOMPARE(select->shownText(), QString("Choose"));
        QTest::mouseClick(select, Qt::LeftButton);
        // Without a handler nobody would receive a choice, so the click opens nothing.
        QVERIFY(VeltrumOverlay::openIn(&window).isEmpty());

        QVariant chosen;
        select->setOnChanged([&](QVariant v) { chosen = v; });
        QTest::mouseClick(select, Qt::LeftButton);
        VeltrumOverlay* overlay = topOverlay(&window);
        QVERIFY(overlay);
        // The list drops down from the left edge of the select, 2 px below its bottom, and has the
        // select's width.
        QCOMPARE(overlay->panel()->pos(), QPoint(20, 20 + select->height() + 2));
        QCOMPARE(overlay->panel()->width(), 180);
        // The panel has 5 px of padding above and below its two rows, so the height less 10,
        // halved, is one row. The click then goes to 5 px plus one and a half rows, the middle of
        // "Two".
        const int rowHeight = (overlay->panel()->height() - 10) / 2;
        QTest::mouseClick(overlay->panel(), Qt::LeftButton, {}, QPoint(40, 5 + rowHeight + rowHeight / 2));
        QCOMPARE(chosen, QVariant(2));
    }

    void splitViewWidths()
    {
        auto view = new VeltrumSplitView(new QWidget, new QWidget, 200);
        // A sidebar set to 200 px is shown at 140 in a view of 300 px, and at its full width when
        // there is room. This is the width on screen; the stored one is checked separately.
        QCOMPARE(view->shownSidebarWidth(300), 140);
        QCOMPARE(view->shownSidebarWidth(2000), 200);
        view->resize(2000, 500);
        // 200 + 500 would make 700 px, but the stored width stops at 360.
        drag(view->divider(), 500);
        QCOMPARE(view->storedWidth(), 360);
        view->setShowSidebar(false);
        QVERIFY(view->divider()->isHidden());
        delete view;
    }

    void splitPaneWidths()
    {
        QWidget* side = new QWidget;
        // The checks below show what the numbers do: 420 is the width the side panel asks for and
        // 320 the least it gets. At 600 px it falls back to 320, and at 1400 it has its 420.
        VeltrumSplitPane pane(new QWidget, side, 420, 320);
        pane.resize(600, 400);
        pane.show();
        QVERIFY(QTest::qWaitForWindowExposed(&pane));
        QCOMPARE(side->width(), 320);
        pane.resize(1400, 400);
        QCOMPARE(side->width(), 420);
        // Dragging right narrows the panel down to the minimum and no further.
        drag(pane.divider(), -200);
        QCOMPARE(side->width(), 620);
        drag(pane.divider(), 1000);
        QCOMPARE(side->width(), 320);

        // A main side that needs more room than the reserve keeps it: the panel starts
        // narrower than asked, and dragging cannot squeeze the main side below it.
        QWidget* table = new QWidget;
        table->setMinimumWidth(760);
        QWidget* detail = new QWidget;
        VeltrumSplitPane tight(table, detail, 420, 320);
        tight.resize(1120, 400);
        tight.show();
        QVERIFY(QTest::qWaitForWindowExposed(&tight));
        QCOMPARE(table->width(), 760);
        // The main side keeps its 760 px and the divider its own width, and the panel takes what
        // remains, which is less than the 420 it asked for.
        QCOMPARE(detail->width(), 1120 - 760 - VeltrumSplitDivider::kWidth);
        tight.resize(1400, 400);
        // The squeeze did not overwrite the wanted width: with room again the panel is back at
        // 420.
        QCOMPARE(detail->width(), 420);
        drag(tight.divider(), -300);
        // 300 px to the left would make the panel 720 wide and leave less than 680 for the table,
        // so the divider stops where the table still has its minimum.
        QCOMPARE(table->width(), 760);
    }

    void tablePaintsOnlyVisibleRowsAndSelects()
    {
        struct Row {
            QString key;
            int n;
        };
        QList<Row> rows;
        for (int i = 0; i < 5000; ++i)
            rows.append({QString("r%1").arg(i), i});
        VeltrumTable table;
        VeltrumTableRows<Row> spec;
        spec.rows = rows;
        spec.rowKey = [](const Row& r) { return r.key; };
        // The second function supplies the value to sort by. It is a number on purpose: compared
        // as text, "999" would come before "4999" in descending order.
        spec.columns = {{"n", "N",
                         [](const Row& r, const VeltrumPalette&) { return VeltrumCell{QString::number(r.n)}; },
                         [](const Row& r) { return QVariant(r.n); }}};
        QStringList activated;
        spec.onActivate = [&](const Row& r) { activated << r.key; };
        table.setRows(spec);
        // False means descending, so r4999 comes first and row i shows r(4999 - i).
        table.setInitialSort("n", false);
        table.setMultiSelect(true);
        // The table reports the keys it wants selected, and the handler gives them back through
        // setSelected().
        table.setOnSelectionChanged([&](QStringList keys) { table.setSelected(keys); });
        // Room for a 27 px header and ten rows of 28 px.
        table.resize(400, 27 + 10 * 28);
        table.show();
        QVERIFY(QTest::qWaitForWindowExposed(&table));
        // Forces a paint so that the count is up to date. Ten rows fit, and the limit of 11 leaves
        // room for one that is partly in view, out of 5000.
        table.grab();
        QVERIFY(table.paintedRowCount() <= 11);
        QCOMPARE(table.displayKeys().first(), QString("r4999"));

        // Rows are hit in the viewport and not in the table itself, and rowRect() is used here in
        // the viewport's coordinates.
        QTest::mouseClick(table.viewport(), Qt::LeftButton, {}, table.rowRect(1).center());
        QCOMPARE(table.selected(), QStringList{"r4998"});
        QVERIFY(table.hasFocus());
        for (int i = 0; i < 12; ++i)
            QTest::keyClick(&table, Qt::Key_Down);
        // From row 1, twelve steps down lead to row 13, and 4999 - 13 = 4986.
        QCOMPARE(table.selected(), QStringList{"r4986"});
        // Row 13 is in view: the list scrolled so that its bottom edge is the viewport's.
        QCOMPARE(table.rowRect(13).bottom() + 1, table.viewport()->height());
        QTest::keyClick(&table, Qt::Key_Return);
        // One entry only: the click and the arrow keys selected rows without activating them.
        QCOMPARE(activated, QStringList{"r4986"});

        // A click beside the title does nothing; one on the title of the sort column flips it.
        QTest::mouseClick(table.header(), Qt::LeftButton, {}, QPoint(table.width() - 30, 10));
        QCOMPARE(table.displayKeys().first(), QString("r4999"));
        QTest::mouseClick(table.header(), Qt::LeftButton, {}, table.headerTitleRect(0).center().toPoint());
        QCOMPARE(table.displayKeys().first(), QString("r0"));
    }

    // Rows worked out ahead come with their keys and in their sort: the table asks rowKey for
    // none of them, in that sort or another.
    void tableTakesRowsKeyedAndSortedAhead()
    {
        VeltrumTable table;
        VeltrumTableRows<int> spec;
        spec.rows = {1, 2, 3};
        // Matched to the rows by position, 1 with "a" and so on. They differ from what rowKey
        // would return, such as "1", so the displayed keys tell which source was used.
        spec.keys = {"a", "b", "c"};
        // Promises that the rows are already in ascending order of this column, the same sort that
        // setInitialSort() asks for below.
        spec.sortedBy = "n";
        // Counts the calls of rowKey, and must still be 0 after the order has been flipped.
        int asked = 0;
        spec.rowKey = [&](int n) {
            ++asked;
            return QString::number(n);
        };
        spec.columns = {{"n", "N", [](int n, const VeltrumPalette&) { return VeltrumCell{QString::number(n)}; },
                         [](int n) { return QVariant(n); }}};
        table.setInitialSort("n", true);
        table.setRows(spec);
        QCOMPARE(table.displayKeys(), (QStringList{"a", "b", "c"}));
        table.resize(300, 200);
        table.show();
        QVERIFY(QTest::qWaitForWindowExposed(&table));
        QTest::mouseClick(table.header(), Qt::LeftButton, {}, table.headerTitleRect(0).center().toPoint());
        // The click reverses the sort, and each key moves together with its row.
        QCOMPARE(table.displayKeys(), (QStringList{"c", "b", "a"}));
        QCOMPARE(asked, 0);
    }

    // A screen reader reads the table as rows named by their first cell, described by the
    // others; typing a name's start selects its row.
    void tableIsReadAndTyped()
    {
        VeltrumTable table;
        VeltrumTableRows<std::pair<QString, int>> spec;
        spec.rows = {{"TV One", 3}, {"Kapuso", 0}, {"TV Two", 12}};
        spec.rowKey = [](const auto& r) { return r.first; };
        spec.columns = {{"name", "Channel", [](const auto& r, const VeltrumPalette&) { return VeltrumCell{r.first}; },
                         [](const auto& r) { return QVariant(r.first); }},
                        {"pending", "Pending",
                         [](const auto& r, const VeltrumPalette&) { return VeltrumCell{QString::number(r.second)}; }}};
        table.setRows(spec);
        // By name the order is Kapuso, TV One, TV Two, and the child indexes below follow this
        // order on screen, not the order in which the rows were given.
        table.setInitialSort("name", true);
        table.setOnSelectionChanged([&](QStringList keys) { table.setSelected(keys); });
        table.resize(400, 200);
        table.show();
        QVERIFY(table.focusPolicy() & Qt::TabFocus);

        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(&table);
        QCOMPARE(iface->role(), QAccessible::Table);
        QCOMPARE(iface->childCount(), 3);
        QCOMPARE(iface->child(0)->text(QAccessible::Name), QString("Kapuso"));
        // The title of the column goes before the value, because a bare 12 would not tell a
        // listener what is counted.
        QCOMPARE(iface->child(2)->text(QAccessible::Description), QString("Pending: 12"));

        qint64 now = 0;
        // Replaces the table's clock, so that the test can let time pass between keystrokes
        // without waiting.
        table.setClock([&] { return now; });
        QTest::keyClicks(&table, "k");
        QCOMPARE(table.selected(), QStringList{"Kapuso"});
        // A jump long enough for the typed "k" to be forgotten. Otherwise the next letters would
        // add to it, and no name starts with "ktt".
        now += 2'000'000;
        // The first t goes from Kapuso to TV One, and the second on to TV Two, although no name
        // starts with "tt".
        QTest::keyClicks(&table, "tt");  // the same letter again: the next that starts so
        QCOMPARE(table.selected(), QStringList{"TV Two"});
        QVERIFY(iface->child(2)->state().selected);
    }

    void tableRightClickOnUnselectedRowActsOnThatRow()
    {
        QWidget window;
        window.resize(500, 400);
        auto table = new VeltrumTable(&window);
        table->setGeometry(window.rect());
        VeltrumTableRows<QString> spec;
        spec.rows = {"a", "b", "c", "d", "e"};
        spec.rowKey = [](const QString& r) { return r; };
        spec.columns = {{"k", "K", [](const QString& r, const VeltrumPalette&) { return VeltrumCell{r}; }}};
        QString menuRow;
        QStringList menuKeys;
        // Receives the row under the mouse and the keys that the menu is to act on. Both are kept
        // to be compared after the click.
        spec.contextMenu = [&](const QString& row, const QStringList& keys) {
            menuRow = row;
            menuKeys = keys;
            return QList<VeltrumMenuItem>{{"Delete", [] {}}};
        };
        table->setRows(spec);
        table->setMultiSelect(true);
        // Set before the handler is installed, so that `reported` holds only what the right click
        // causes.
        table->setSelected({"a", "b", "c"});
        QList<QStringList> reported;
        table->setOnSelectionChanged([&](QStringList keys) {
            reported << keys;
            table->setSelected(keys);
        });
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // Row 4 is "e", outside the selection. The selection has to move there before the menu is
        // built, or its Delete would be offered for a, b and c.
        QTest::mouseClick(table->viewport(), Qt::RightButton, {}, table->rowRect(4).center());
        QCOMPARE(reported, QList<QStringList>{{"e"}});
        QCOMPARE(menuRow, QString("e"));
        QCOMPARE(menuKeys, QStringList{"e"});
        // The items returned by the callback are open as one menu over the window.
        QCOMPARE(VeltrumOverlay::openIn(&window).size(), 1);
    }
};

// The moc output is included below the class because it needs the whole declaration, which exists
// only in this source file.
QTEST_MAIN(TestKitSurfaces)
#include "test_kit_surfaces.moc"
