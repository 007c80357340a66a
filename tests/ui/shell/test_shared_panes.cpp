// The shared panes and the error dialogs.
#include <QApplication>
#include <QElapsedTimer>
#include <QTest>
#include <cmath>
#include <QVBoxLayout>

#include <qcoro/qcorotimer.h>

#include "api/api_error.h"
#include "kit/veltrum_banner.h"
#include "kit/veltrum_button.h"
#include "kit/veltrum_label.h"
#include "kit/veltrum_overlay.h"
#include "kit/veltrum_selectable_text.h"
#include "kit/veltrum_theme.h"
#include "support/run_task.h"
#include "ui/run_action.h"
#include "ui/widgets/confirm_bar.h"
#include "ui/widgets/coverage_text.h"
#include "ui/widgets/fact_row.h"
#include "ui/widgets/filter_bar.h"
#include "ui/widgets/error_dialogs.h"

namespace {
// Polls `done` about every 10 ms while the event loop runs, so timers, queued slots and suspended
// coroutines can move on between two checks. `done` is asked once more after the loop, so a
// condition that turned true during the last wait still counts. It may therefore run many times
// and must not change anything.
bool spinUntil(const std::function<bool()>& done, int ms = 3000)
{
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < ms)
        QTest::qWait(10);
    return done();
}

// Takes the last open overlay as the top one. Null means that none is open, which callers check
// before use and one test asserts on purpose.
VeltrumOverlay* topOverlay(QWidget* window)
{
    const auto open = VeltrumOverlay::openIn(window);
    return open.isEmpty() ? nullptr : open.last();
}

// Searches at any depth, so labels of nested widgets are included. Tests ask whether a text is
// contained, as other labels may stand beside it.
QStringList labelsIn(QWidget* widget)
{
    QStringList texts;
    for (auto* label : widget->findChildren<VeltrumLabel*>())
        texts << label->text();
    return texts;
}

// Tests compare this list as a whole, so an additional button or another order fails them.
QStringList buttonsIn(QWidget* widget)
{
    QStringList texts;
    for (auto* button : widget->findChildren<VeltrumButton*>())
        texts << button->label();
    return texts;
}

// Clicks the button labelled `label` in the top dialog once its opening transition ended.
void choose(QWidget* window, const QString& label)
{
    VeltrumOverlay* overlay = topOverlay(window);
    // A failed check returns from this helper only. The calling test goes on and usually fails
    // again at its next wait.
    QVERIFY(overlay);
    QTest::qWait(300);
    for (auto* button : overlay->findChildren<VeltrumButton*>())
        if (button->label() == label) {
            // The click may close the dialog and take its buttons with it, so the loop must not go
            // on to the next pointer.
            QTest::mouseClick(button, Qt::LeftButton);
            return;
        }
    QFAIL(qPrintable("no button " + label));
}

// Filled in by `track` through a pointer, so it must outlive the coroutine. `reload` means
// something only once `done` is set: before that, false just says that nobody has answered.
struct Outcome {
    bool done = false;
    bool reload = false;
};

// Lets a test go on while the dialog waits for its answer. A QCoro task starts at once and keeps
// running when its task object is dropped, so callers may ignore the return value.
QCoro::Task<> track(QCoro::Task<bool> task, Outcome* outcome)
{
    outcome->reload = co_await std::move(task);
    // Set last, so whoever sees `done` reads the final answer in `reload`.
    outcome->done = true;
}
}  // namespace

class TestSharedPanes : public QObject {
    Q_OBJECT

private slots:
    // Runs before every test function and data row. A fixed brightness keeps the palette
    // independent of the desktop's setting.
    void init() { VeltrumTheme::instance()->setForcedBrightness(VeltrumBrightness::light); }

    void coverage_data()
    {
        QTest::addColumn<double>("hours");
        QTest::addColumn<std::optional<double>>("target");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("colour");
        // A data row's value must have exactly the column's type, so the missing target is an
        // empty optional<double> and not std::nullopt.
        const std::optional<double> none;
        QTest::newRow("zero") << 0.0 << none << "0 h" << int(CoverageColour::danger);
        QTest::newRow("negative") << -1.0 << none << "0 h" << int(CoverageColour::danger);
        QTest::newRow("zero with target") << 0.0 << std::optional<double>(24) << "0 h" << int(CoverageColour::danger);
        // 24 - 23.96 = 0.04, which is inside the 0.05 tolerance, so the target counts as met. One
        // decimal turns 23.96 into 24.0.
        QTest::newRow("within 0.05 of target")
            << 23.96 << std::optional<double>(24) << "24.0 h" << int(CoverageColour::success);
        // 24 - 23.9 = 0.1, outside the tolerance: plain colour, not danger, which is kept for zero
        // and below.
        QTest::newRow("short of target") << 23.9 << std::optional<double>(24) << "23.9 h"
                                         << int(CoverageColour::normal);
        // The number of decimals follows the value before rounding: 99.95 is below 100, keeps its
        // decimal and so reads 100.0, not 100.
        QTest::newRow("rounds up to 100") << 99.95 << none << "100.0 h" << int(CoverageColour::normal);
        QTest::newRow("no decimal from 100")
            << 168.0 << std::optional<double>(168) << "168 h" << int(CoverageColour::success);
        QTest::newRow("no target is plain") << 5.24 << none << "5.2 h" << int(CoverageColour::normal);
        // NaN makes every ordered comparison false, so it needs its own case: a dash in the plain
        // colour, even with a target.
        QTest::newRow("not a number") << std::nan("") << std::optional<double>(24) << "-"
                                      << int(CoverageColour::normal);
    }

    void coverage()
    {
        QFETCH(double, hours);
        QFETCH(std::optional<double>, target);
        QFETCH(QString, text);
        QFETCH(int, colour);
        CoverageText widget(hours, target);
        QCOMPARE(widget.text(), text);
        QCOMPARE(int(widget.colour()), colour);
        const VeltrumPalette& p = VeltrumTheme::of();
        // The expected colour is looked up in the current palette, so a change of the theme's
        // colours does not break this test, while a wrong mapping does.
        const QColor expected = colour == int(CoverageColour::danger)    ? p.danger
                                : colour == int(CoverageColour::success) ? p.success
                                                                         : p.text;
        QCOMPARE(widget.style().color, expected);
    }

    void factRowShowsDashForEmptyAndFitsLaterValues()
    {
        QWidget window;
        auto layout = new QVBoxLayout(&window);
        auto row = new FactRow(QStringLiteral("Lock"), {});
        layout->addWidget(row);
        window.resize(600, 100);
        window.show();
        // The row must have been laid out with the dash first, otherwise the wider text below
        // would simply get its room in the first layout.
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCOMPARE(row->shownValue(), QStringLiteral("-"));

        // A value set once the row is laid out gets the room its text needs.
        const QString value = QStringLiteral("Locked against feed changes");
        row->setValue(value);
        QCOMPARE(row->shownValue(), value);
        auto text = row->findChild<VeltrumSelectableText*>();
        QVERIFY(text);
        // The new width arrives with a later layout pass, hence the wait instead of a direct
        // comparison.
        QVERIFY(spinUntil([&] { return text->width() >= text->fontMetrics().horizontalAdvance(value); }));
        // The height must belong to the final width. One left over from the narrow dash would cut
        // off or pad the text.
        QCOMPARE(text->height(), text->heightForWidth(text->width()));
        // The dash also comes back when a value is removed later, not only when the row is built
        // empty.
        row->setValue({});
        QCOMPARE(row->shownValue(), QStringLiteral("-"));
    }

    void confirmBarCannotBeCancelledWhileBusy()
    {
        int confirmed = 0, cancelled = 0;
        // The two trailing true values make the bar destructive and busy from the start. The plain
        // bar below leaves them out.
        ConfirmBar bar(
            QStringLiteral("Delete 3 programmes?"), QStringLiteral("Delete"), [&] { ++confirmed; },
            [&] { ++cancelled; }, true, true);
        bar.resize(600, 40);
        bar.show();
        QCOMPARE(bar.banner()->tone(), VeltrumTone::danger);
        QCOMPARE(bar.actionButton()->kind(), VeltrumButtonKind::destructive);
        QVERIFY(bar.actionButton()->isBusy());
        QTest::mouseClick(bar.cancelButton(), Qt::LeftButton);
        QCOMPARE(cancelled, 0);

        bar.setBusy(false);
        // The counts of one below also show that the click made while busy was dropped, not kept
        // and delivered later.
        QTest::mouseClick(bar.cancelButton(), Qt::LeftButton);
        QTest::mouseClick(bar.actionButton(), Qt::LeftButton);
        QCOMPARE(cancelled, 1);
        QCOMPARE(confirmed, 1);

        // Without the flags the same widget falls back to the warning tone and a primary button.
        ConfirmBar plain(
            QStringLiteral("Accept 2 revisions?"), QStringLiteral("Accept"), [] {}, [] {});
        QCOMPARE(plain.banner()->tone(), VeltrumTone::warning);
        QCOMPARE(plain.actionButton()->kind(), VeltrumButtonKind::primary);
    }

    void filterBarWrapsWhenNarrow()
    {
        QList<QWidget*> items;
        for (int i = 0; i < 4; ++i) {
            auto w = new QWidget;
            // Heights of 20, 22, 24 and 26 make each line's tallest item, and the centring of the
            // others, visible in the numbers.
            w->setFixedSize(100, 20 + i * 2);
            items << w;
        }
        FilterBar bar(items);
        bar.resize(600, bar.heightForWidth(600));
        bar.show();
        QTest::qWait(0);
        // One line: 6 + tallest (26) + 7.
        QCOMPARE(bar.heightForWidth(600), 39);
        // Left margin 12, first item 100, gap 12: the second item starts at 124.
        QCOMPARE(items[1]->x(), 12 + 100 + 12);
        // Items are centred in their line: (26 - 20) / 2 = 3 below the top margin of 6, so y is 9.
        QCOMPARE(items[0]->y(), 6 + (26 - 20) / 2);

        // Two items end at 12 + 100 + 12 + 100 = 224, which fits into 250. A third would end at
        // 336 and wraps.
        bar.resize(250, bar.heightForWidth(250));
        QTest::qWait(0);
        // Two per line: 6 + 22 + 6 + 26 + 7.
        QCOMPARE(bar.heightForWidth(250), 67);
        QCOMPARE(items[2]->x(), 12);
        // The second line starts at 6 + 22 + 6 = 34. Its first item is 24 high in a line of 26, so
        // it sits 1 lower, at 35.
        QCOMPARE(items[2]->y(), 6 + 22 + 6 + 1);
    }

    void reportErrorOffersReloadOnlyForConflicts()
    {
        QWidget window;
        window.resize(800, 600);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        Outcome conflict;
        // reportError runs up to its first suspension before `track` is even entered, so the
        // dialog can be looked up right after this statement without a wait.
        track(reportError(&window, ApiError(StatusCode::aborted, QStringLiteral("version mismatch")),
                          QStringLiteral("This programme")),
              &conflict);
        VeltrumOverlay* overlay = topOverlay(&window);
        QVERIFY(overlay);
        QVERIFY(labelsIn(overlay).contains(QStringLiteral("Changed by someone else")));
        // The last argument of reportError becomes the subject of the sentence.
        QVERIFY(labelsIn(overlay).contains(
            QStringLiteral("This programme was changed by someone else while you were editing. Reload to see the new "
                           "version; your edits are kept until you do.")));
        QCOMPARE(buttonsIn(overlay), (QStringList{QStringLiteral("Keep editing"), QStringLiteral("Reload")}));
        QCOMPARE(VeltrumOverlay::openIn(&window).size(), 1);  // never the generic dialog too
        choose(&window, QStringLiteral("Reload"));
        QVERIFY(spinUntil([&] { return conflict.done; }));
        QVERIFY(conflict.reload);

        Outcome kept;
        // An empty message still gives the conflict dialog, since the status alone decides. Keep
        // editing ends the task with false.
        track(reportError(&window, ApiError(StatusCode::aborted, {}), QStringLiteral("This source")), &kept);
        choose(&window, QStringLiteral("Keep editing"));
        QVERIFY(spinUntil([&] { return kept.done; }));
        QVERIFY(!kept.reload);

        Outcome other;
        // An exception pointer to a GrpcFailure is accepted as well as an ApiError. With no
        // message of its own, the text is made from the status.
        track(reportError(&window, std::make_exception_ptr(GrpcFailure(StatusCode::unavailable, {})),
                          QStringLiteral("This programme")),
              &other);
        overlay = topOverlay(&window);
        QVERIFY(overlay);
        QVERIFY(labelsIn(overlay).contains(QStringLiteral("Something went wrong")));
        QVERIFY(labelsIn(overlay).contains(QStringLiteral("Cannot reach the server (UNAVAILABLE).")));
        // A single button leaves no way to ask for a reload, so the task can only end with false.
        QCOMPARE(buttonsIn(overlay), QStringList{QStringLiteral("OK")});
        choose(&window, QStringLiteral("OK"));
        QVERIFY(spinUntil([&] { return other.done; }));
        QVERIFY(!other.reload);
    }

    void showErrorTakesTheTitle()
    {
        QWidget window;
        window.resize(800, 600);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        bool closed = false;
        // The lambda takes parameters instead of capturing. Parameters are copied into the
        // coroutine's frame, while captures would live in the temporary lambda, which is gone when
        // this statement ends and the coroutine is still waiting.
        [](QWidget* w, bool* closed) -> QCoro::Task<> {
            co_await showError(
                w, ApiError(StatusCode::invalidArgument, QStringLiteral("Row 4: the end is before the start.")),
                QStringLiteral("Not imported"));
            *closed = true;
        }(&window, &closed);
        VeltrumOverlay* overlay = topOverlay(&window);
        QVERIFY(overlay);
        QVERIFY(labelsIn(overlay).contains(QStringLiteral("Not imported")));
        QVERIFY(labelsIn(overlay).contains(QStringLiteral("Row 4: the end is before the start.")));
        // showError completes when the dialog is dismissed, not when it opens.
        QVERIFY(!closed);
        choose(&window, QStringLiteral("OK"));
        QVERIFY(spinUntil([&] { return closed; }));
    }

    void runActionBracketsTheActionAndStopsWithItsOwner()
    {
        QWidget window;
        window.resize(800, 600);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // Suspends before it throws, so the failure arrives after runAction has returned. The
        // second half of the test needs that gap to delete the owner in between.
        const auto failLater = []() -> QCoro::Task<int> {
            co_await QCoro::sleepFor(std::chrono::milliseconds(20));
            throw ApiError(StatusCode::failedPrecondition, QStringLiteral("This channel takes no feed."));
        };
        QList<bool> busy;
        QStringList shown;
        // Builds new steps for each run. They write to the lists above by reference, so both lists
        // must outlive the action.
        const auto steps = [&] {
            ActionSteps steps;
            steps.busy = [&](bool on) { busy << on; };
            steps.show = [&](const ApiError& error) { shown << error.message(); };
            return steps;
        };

        // A failure goes to `show`, between busy on and busy off; no dialog opens.
        auto owner = new QWidget(&window);
        auto failed = run(runAction(owner, failLater(), steps()));
        // A present outer optional means the owner was still there. The attempt inside it carries
        // the failure and no value.
        QVERIFY(failed && !failed->ok() && !failed->value);
        QCOMPARE(busy, (QList<bool>{true, false}));
        QCOMPARE(shown, QStringList{QStringLiteral("This channel takes no feed.")});
        QVERIFY(!topOverlay(&window));

        // An owner gone before the end: nothing, and no step touches it any more.
        busy.clear();
        shown.clear();
        // The action starts here, so busy(true) is recorded before the owner is deleted on the
        // next line.
        QCoro::Task<std::optional<Attempt<int>>> running = runAction(owner, failLater(), steps());
        delete owner;
        // The empty optional stands for a lost owner, as opposed to a failed attempt. The closing
        // busy(false) is left out too, so the list stays at one entry.
        QVERIFY(!run(std::move(running)).has_value());
        QCOMPARE(busy, QList<bool>{true});
        QVERIFY(shown.isEmpty());
    }
};

QTEST_MAIN(TestSharedPanes)
#include "test_shared_panes.moc"
