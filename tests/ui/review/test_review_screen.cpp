// The review screen over stores fed by the fake API: the queue, its hand-over filter, the
// questions before a decision, the decisions' result lines and the detail pane.

#include <QApplication>
#include <QTest>

#include "kit/veltrum_button.h"
#include "kit/veltrum_empty.h"
#include "kit/veltrum_label.h"
#include "kit/veltrum_nav_bar.h"
#include "kit/veltrum_table.h"
#include "kit/veltrum_text_field.h"
#include "state/app_commands.h"
#include "state/navigation.h"
#include "ui/review/diff_view.h"
#include "ui/review/reject_row.h"
#include "ui/review/review_screen.h"
#include "ui/widgets/confirm_bar.h"
#include "ui/widgets/filter_bar.h"
#include "ui/review/review_fixture.h"

using Failures = QMap<QString, QString>;  // revision id → message

namespace {
// Newest first: 3 (Bravo), 2, 1 (Alpha). Revision 2 failed one check, 3 came from a page.
QList<epg::Revision> threeRevisions()
{
    // The third value sets the order: 5 puts revision 3 first, then 30 and 90. Several tests count
    // on exactly one revision in ch2 and exactly one with a failed check.
    return makeRevisions({
        {1, "ch1", 90, "feed", {}, 3, 1, 0, 0.125},
        {2, "ch1", 30, "", {"durations"}, 0, 2, 5},
        {3, "ch2", 5, "drop", {}, 12, 0, 0},
    });
}

// A shown screen over loaded stores, as the shell would make it.
struct Screen {
    // The screen gets pointers to the members above it. Members are destroyed in reverse order, so
    // the screen, declared last, goes while its stores, navigation and commands still exist.
    ReviewFixture fixture;
    Navigation navigation;
    AppCommands commands;
    std::unique_ptr<ReviewScreen> screen;

    explicit Screen(bool canChange = true, QList<epg::Revision> revisions = threeRevisions(),
                    std::optional<QString> handOver = std::nullopt)
        : fixture(std::move(revisions))
    {
        // This load asks for the list once and the screen's own reload asks again, hence the wait
        // for two calls below. Without that wait, a test that takes over the answers could pick up
        // the screen's late reload instead of its own.
        fixture.load();
        // Set before the screen is made, because the screen takes the hand-over while it is being
        // built.
        if (handOver)
            navigation.goReview(*handOver);
        screen = std::make_unique<ReviewScreen>(&fixture.store, &fixture.channelsStore, &navigation, &commands,
                                                canChange, [] { return fixedNow; });
        screen->resize(1320, 800);
        screen->show();
        // Keyboard focus needs an active window; rejectNeedsAReason() checks which widget holds
        // it.
        QApplication::setActiveWindow(screen.get());
        QTest::qWaitForWindowExposed(screen.get());
        // The screen's own reload after its first frame has been answered.
        turnUntil([this] { return fixture.api.count("listRevisions") >= 2; });
    }

    template <class Part>
    Part* part(const QString& name) const
    {
        // Gives null when no child has both this name and this type. The type matters for
        // "detail": it is a VeltrumEmpty with none or several chosen and a DiffView with one, so
        // diff() is null unless exactly one revision is chosen.
        return screen->findChild<Part*>(name);
    }
    VeltrumTable* table() const { return part<VeltrumTable>(u"table"_qs); }
    VeltrumButton* accept() const { return part<VeltrumButton>(u"accept"_qs); }
    VeltrumButton* reject() const { return part<VeltrumButton>(u"reject"_qs); }
    ConfirmBar* confirm() const { return part<ConfirmBar>(u"confirm"_qs); }
    RejectRow* rejectRow() const { return part<RejectRow>(u"rejectRow"_qs); }
    // The diff beside the table, when one revision is chosen.
    DiffView* diff() const { return part<DiffView>(u"detail"_qs); }
    // isVisibleTo() asks whether the widget would show inside the screen, whatever the state of
    // the window itself. A widget that does not exist counts as not shown.
    bool shows(QWidget* w) const { return w && w->isVisibleTo(screen.get()); }
    void clickRow(const QString& key, Qt::KeyboardModifiers modifiers = {}) const
    {
        // An unknown key gives -1. QVERIFY2 then marks the test as failed but returns only from
        // this helper, so the calling test runs on.
        const int index = int(table()->displayKeys().indexOf(key));
        QVERIFY2(index >= 0, qPrintable(key));
        // The click goes to the viewport because that is the widget which receives the mouse in a
        // scrolling view; rowRect() has to be in its coordinates.
        QTest::mouseClick(table()->viewport(), Qt::LeftButton, modifiers, table()->rowRect(index).center());
    }
    void selectAll() const
    {
        // The key press is meant for the table, so it gets the focus first.
        table()->setFocus();
        QTest::keyClick(table(), Qt::Key_A, Qt::ControlModifier);
    }
    void choose(const QStringList& keys) const
    {
        // A plain first click drops any earlier choice and the Ctrl clicks add to it. The order of
        // the keys is kept as the order of selection, which decisions() relies on.
        for (int i = 0; i < keys.size(); ++i)
            clickRow(keys[i], i == 0 ? Qt::NoModifier : Qt::ControlModifier);
    }
};
}  // namespace

class TestReviewScreen : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Ten W must be wider than ten i, which fails when no proportional font is at hand. Qt
        // Test runs this slot first and skips all the tests if it fails, so no later check
        // measures text with an unsuitable font.
        QVERIFY(QFontMetrics(QApplication::font()).horizontalAdvance(QStringLiteral("WWWWWWWWWW"))
                > QFontMetrics(QApplication::font()).horizontalAdvance(QStringLiteral("iiiiiiiiii")));
    }

    void queueNewestFirstWithItsCounts()
    {
        Screen s;
        QCOMPARE(s.table()->displayKeys(), (QStringList{"3", "2", "1"}));
        QCOMPARE(s.part<VeltrumNavBar>(u"navBar"_qs)->subtitleLabel()->text(), QStringLiteral("3 revisions waiting"));
        QVERIFY(!s.shows(s.part<FilterBar>(u"filterBar"_qs)));
        QVERIFY(!s.shows(s.part<VeltrumBanner>(u"error"_qs)));
        QVERIFY(!s.accept()->isEnabled());
        QVERIFY(!s.reject()->isEnabled());
        QCOMPARE(s.part<VeltrumEmpty>(u"detail"_qs)->findChild<VeltrumLabel*>()->text(),
                 QStringLiteral("Select a revision to see what it changes"));

        // Ctrl+A chooses all; the buttons count them, the detail counts too, and no diff loads.
        s.selectAll();
        QCOMPARE(s.screen->selected().size(), 3);
        QCOMPARE(s.accept()->label(), QStringLiteral("Accept 3"));
        QCOMPARE(s.reject()->label(), QStringLiteral("Reject 3"));
        QVERIFY(s.accept()->isEnabled());
        QVERIFY(!s.diff());
        QCOMPARE(s.fixture.api.count("getDiff"), 0);
        // The plain click reduces the three chosen to revision 3 alone; Ctrl then adds 1, which
        // makes two.
        s.clickRow("3");
        s.clickRow("1", Qt::ControlModifier);
        QCOMPARE(s.part<VeltrumEmpty>(u"detail"_qs)->findChild<VeltrumLabel*>()->text(),
                 QStringLiteral("2 revisions selected"));
        QCOMPARE(s.accept()->label(), QStringLiteral("Accept 2"));

        // One chosen: its diff, with the channel's name.
        s.clickRow("2");
        // A single choice drops the number from the label: "Accept", not "Accept 1".
        QCOMPARE(s.accept()->label(), QStringLiteral("Accept"));
        QVERIFY(s.diff());
        QCOMPARE(s.diff()->revisionId(), 2);
        QCOMPARE(s.diff()->findChild<VeltrumLabel*>(u"title"_qs)->text(), QStringLiteral("Alpha"));
        // The last call is the one to look at, since revision 3 was chosen alone for a moment
        // above and had its diff asked for too.
        QCOMPARE(s.fixture.api.named("getDiff").back()->args.at(0).toLongLong(), 2);

        // An empty queue says so.
        s.fixture.revisions = {};
        // The forced reload is run to its end, so the checks below see the new, empty list.
        run(s.fixture.store.reload(true));
        QCOMPARE(s.part<VeltrumNavBar>(u"navBar"_qs)->subtitleLabel()->text(), QStringLiteral("0 revisions waiting"));
        QCOMPARE(s.table()->displayKeys(), QStringList());
    }

    void onlyPendingRevisionsWait()
    {
        // A server may answer the queue's question with decided revisions too.
        Screen s(true, makeRevisions({{1},
                                      {2, "ch1", 10, "feed", {}, 0, 0, 0, 0, epg::REVISION_STATUS_REJECTED},
                                      {3, "ch2", 10, "feed", {}, 0, 0, 0, 0, epg::REVISION_STATUS_SUPERSEDED},
                                      {4, "ch2", 10, "feed", {}, 0, 0, 0, 0, epg::REVISION_STATUS_ACCEPTED}}));
        QCOMPARE(s.table()->displayKeys(), QStringList{"1"});
        QCOMPARE(s.part<VeltrumNavBar>(u"navBar"_qs)->subtitleLabel()->text(), QStringLiteral("1 revision waiting"));
        // The store itself holds one revision, so the decided ones are dropped there and not
        // merely hidden by the table.
        QCOMPARE(s.fixture.store.revisions().size(), 1);
    }

    void decisions_data()
    {
        QTest::addColumn<bool>("accepting");
        QTest::addColumn<QStringList>("chosen");
        QTest::addColumn<Failures>("failures");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QStringList>("stillSelected");
        // The first word matters: decisions() answers with aborted when a message starts with
        // "Revision" and with unavailable otherwise.
        const QString conflict = QStringLiteral("Revision 1 was changed by someone else.");
        const QString down = QStringLiteral("The server cannot be reached.");
        QTest::newRow("one, checks passed, at once")
            << true << QStringList{"1"} << Failures{} << QStringLiteral("1 revision accepted.") << QStringList{};
        // Revisions 3 and 4 go through although 1, the first sent, fails: a failure does not stop
        // the rest. Only the failed one stays selected, ready for another try.
        QTest::newRow("three, one conflict") << true << QStringList{"1", "3", "4"} << Failures{{"1", conflict}}
                                             << QStringLiteral("2 done, 1 not: ") + conflict << QStringList{"1"};
        // The failures come in as down, conflict, down. The second "down" is folded into the
        // first, which leaves two messages for three failed revisions.
        QTest::newRow("same failure listed once, in order of appearance")
            << true << QStringList{"1", "3", "4"} << Failures{{"1", down}, {"3", conflict}, {"4", down}}
            << QStringLiteral("0 done, 3 not: ") + down + QStringLiteral("; ") + conflict << QStringList{"1", "3", "4"};
        QTest::newRow("two rejected") << false << QStringList{"3", "4"} << Failures{}
                                      << QStringLiteral("2 revisions rejected.") << QStringList{};
    }
    void decisions()
    {
        QFETCH(bool, accepting);
        QFETCH(QStringList, chosen);
        // The alias is needed here: the comma in QMap<QString, QString> would split the macro's
        // arguments.
        QFETCH(Failures, failures);
        QFETCH(QString, message);
        QFETCH(QStringList, stillSelected);
        // None of these has a failed check, so Accept starts at once. The ages 40, 20 and 10 are
        // unlike the ids, so the order of the calls comes from the choice and not from the table,
        // which lists 4 first.
        Screen s(true, makeRevisions({{1, "ch1", 40}, {3, "ch2", 20}, {4, "ch2", 10}}));
        s.choose(chosen);
        // Plays the server for one call: the first argument is the revision id, and an id found in
        // the failures gets that message as its error.
        const auto answer = [&](FakeCall& call) {
            const QString id = QString::number(call.args.at(0).toLongLong());
            if (failures.contains(id))
                call.fail(failures.value(id).startsWith(QLatin1String("Revision")) ? StatusCode::aborted
                                                                                   : StatusCode::unavailable,
                          failures.value(id));
            else
                call.resolve(epg::Revision());
        };
        if (accepting) {
            QTest::mouseClick(s.accept(), Qt::LeftButton);
            QVERIFY(!s.shows(s.confirm()));  // every check passed: no question
        } else {
            QTest::mouseClick(s.reject(), Qt::LeftButton);
            // The spaces around the text are typed on purpose; the call checked below has to carry
            // "wrong feed" without them.
            QTest::keyClicks(s.rejectRow()->findChild<VeltrumTextField*>(u"reason"_qs)->editor(),
                             QStringLiteral("  wrong feed "));
            QTest::mouseClick(s.rejectRow()->findChild<VeltrumButton*>(u"submitReject"_qs), Qt::LeftButton);
        }
        const QString name = accepting ? QStringLiteral("accept") : QStringLiteral("reject");
        // One after the other, each with its version; the buttons wait meanwhile.
        for (const QString& id : chosen) {
            QVERIFY(s.screen->busy());
            QVERIFY(!s.accept()->isEnabled());
            // The next call appears only after the one before it has been answered and the event
            // loop has turned, so each round waits for its own call.
            QVERIFY(turnUntil([&] { return s.fixture.api.next(name) != nullptr; }));
            auto call = s.fixture.api.next(name);
            QCOMPARE(call->args.at(0).toLongLong(), id.toLongLong());
            // The fixture gives each revision a version of ten times its id, so revision 3 has to
            // be sent with 30. A mixed-up version would show here.
            QCOMPARE(call->args.at(1).toLongLong(), id.toLongLong() * 10);
            QCOMPARE(call->args.at(2).toString(), accepting ? QString() : QStringLiteral("wrong feed"));
            answer(*call);
        }
        QVERIFY(turnUntil([&] { return !s.screen->busy(); }));
        // One call for each chosen revision: a failed one is not sent again by itself.
        QCOMPARE(s.fixture.api.count(name), chosen.size());
        QVERIFY(s.shows(s.part<VeltrumBanner>(u"result"_qs)));
        QCOMPARE(bannerText(s.part<VeltrumBanner>(u"result"_qs)), message);
        // A single failure is enough for the danger tone, even when the other revisions went
        // through.
        QCOMPARE(s.part<VeltrumBanner>(u"result"_qs)->tone(),
                 failures.isEmpty() ? VeltrumTone::success : VeltrumTone::danger);
        // The screen and the table each report a selection, and the two have to agree after the
        // decided revisions have left.
        QCOMPARE(s.screen->selected(), stillSelected);
        QCOMPARE(s.table()->selected(), stillSelected);
        QVERIFY(!s.shows(s.rejectRow()));
        // The reason is emptied too, so it cannot be carried over to the next rejection.
        QCOMPARE(s.rejectRow()->findChild<VeltrumTextField*>(u"reason"_qs)->text(), QString());
    }

    void acceptAsksWhenACheckFailed_data()
    {
        QTest::addColumn<QStringList>("chosen");
        QTest::addColumn<QString>("question");
        QTest::newRow("one that failed") << QStringList{"2"}
                                         << QStringLiteral("This revision failed a check. Accept it anyway?");
        QTest::newRow("two that both failed")
            << QStringList{"2", "4"} << QStringLiteral("2 of 2 selected revisions failed a check. Accept them anyway?");
        QTest::newRow("one of three failed")
            << QStringList{"1", "2", "3"}
            << QStringLiteral("1 of 3 selected revisions failed a check. Accept them anyway?");
    }
    void acceptAsksWhenACheckFailed()
    {
        QFETCH(QStringList, chosen);
        QFETCH(QString, question);
        // Revisions 2 and 4 have failed checks. Revision 4 failed two but counts once, because the
        // question counts revisions and not checks: choosing 2 and 4 gives "2 of 2".
        Screen s(true, makeRevisions({{1},
                                      {2, "ch1", 10, "feed", {"durations"}},
                                      {3, "ch2"},
                                      {4, "ch2", 10, "feed", {"min_ahead", "no_overlap"}}}));
        s.choose(chosen);
        QTest::mouseClick(s.accept(), Qt::LeftButton);
        QVERIFY(s.shows(s.confirm()));
        QCOMPARE(bannerText(s.confirm()->banner()), question);
        QCOMPARE(s.fixture.api.count("accept"), 0);

        // Escape, and Cancel, close it without deciding; Reject swaps it for the reason row.
        QTest::keyClick(s.screen.get(), Qt::Key_Escape);
        QVERIFY(!s.shows(s.confirm()));
        QTest::mouseClick(s.accept(), Qt::LeftButton);
        QTest::mouseClick(s.reject(), Qt::LeftButton);
        QVERIFY(!s.shows(s.confirm()));
        QVERIFY(s.shows(s.rejectRow()));
        // The swap works the other way as well: Accept closes the reason row and puts the question
        // back, which the Cancel click below needs.
        QTest::mouseClick(s.accept(), Qt::LeftButton);
        QVERIFY(!s.shows(s.rejectRow()));
        QTest::mouseClick(s.confirm()->cancelButton(), Qt::LeftButton);
        QVERIFY(!s.shows(s.confirm()));
        QCOMPARE(s.fixture.api.count("accept"), 0);

        // "Accept anyway" decides; the question is busy until the result is in.
        QTest::mouseClick(s.accept(), Qt::LeftButton);
        QTest::mouseClick(s.confirm()->actionButton(), Qt::LeftButton);
        QVERIFY(s.confirm()->isBusy());
        QVERIFY(!s.confirm()->cancelButton()->isEnabled());
        QTest::keyClick(s.screen.get(), Qt::Key_Escape);  // a running decision cannot be walked away from
        QVERIFY(s.shows(s.confirm()));
        // The accepts are sent one by one, so each turn answers the call that is waiting, if there
        // is one, until the screen is no longer busy. Three chosen revisions take three such
        // answers.
        QVERIFY(turnUntil([&] {
            if (auto call = s.fixture.api.next("accept"))
                call->resolve(epg::Revision());
            return !s.screen->busy();
        }));
        QCOMPARE(s.fixture.api.count("accept"), chosen.size());
        QVERIFY(!s.shows(s.confirm()));
    }

    void rejectNeedsAReason()
    {
        Screen s;
        s.clickRow("1");
        QTest::mouseClick(s.reject(), Qt::LeftButton);
        RejectRow* row = s.rejectRow();
        QVERIFY(s.shows(row));
        // The row takes the focus when it opens, so a reason can be typed without another click.
        QCOMPARE(QApplication::focusWidget(), row->findChild<VeltrumTextField*>(u"reason"_qs)->editor());
        QVERIFY(!row->findChild<VeltrumButton*>(u"submitReject"_qs)->isEnabled());
        // Spaces alone count as no reason, for the button and for Return alike.
        QTest::keyClicks(row->findChild<VeltrumTextField*>(u"reason"_qs)->editor(), QStringLiteral("   "));
        QVERIFY(!row->findChild<VeltrumButton*>(u"submitReject"_qs)->isEnabled());
        QTest::keyClick(row->findChild<VeltrumTextField*>(u"reason"_qs)->editor(), Qt::Key_Return);
        QCOMPARE(s.fixture.api.count("reject"), 0);

        // Escape closes the row and a new choice of revision would too.
        QTest::keyClick(row->findChild<VeltrumTextField*>(u"reason"_qs)->editor(), Qt::Key_Escape);
        QVERIFY(!s.shows(row));
        QTest::mouseClick(s.reject(), Qt::LeftButton);
        // This click also moves the choice from revision 1 to 2, which is why the rejection below
        // is sent for 2 with version 20.
        s.clickRow("2");
        QVERIFY(!s.shows(row));

        // Return sends the trimmed reason.
        QTest::mouseClick(s.reject(), Qt::LeftButton);
        // Clears whatever the earlier steps left in the field, so the reason sent comes from the
        // text typed next.
        row->findChild<VeltrumTextField*>(u"reason"_qs)->setText(QString());
        QTest::keyClicks(row->findChild<VeltrumTextField*>(u"reason"_qs)->editor(),
                         QStringLiteral(" not our listings "));
        QVERIFY(row->findChild<VeltrumButton*>(u"submitReject"_qs)->isEnabled());
        QTest::keyClick(row->findChild<VeltrumTextField*>(u"reason"_qs)->editor(), Qt::Key_Return);
        // Counted without turning the event loop: the first call goes out during the key press
        // itself.
        QCOMPARE(s.fixture.api.count("reject"), 1);
        QCOMPARE(s.fixture.api.next("reject")->args,
                 (QVariantList{qint64(2), qint64(20), QStringLiteral("not our listings")}));
        // The call is left unanswered, so the row stays in its busy state: it can be neither
        // cancelled nor sent twice.
        QVERIFY(!row->findChild<VeltrumButton*>(u"cancelReject"_qs)->isEnabled());
        QVERIFY(row->findChild<VeltrumButton*>(u"submitReject"_qs)->isBusy());
    }

    void handOverNarrowsOnce()
    {
        Screen s(true, threeRevisions(), QStringLiteral("ch2"));
        QCOMPARE(s.table()->displayKeys(), QStringList{"3"});
        QVERIFY(s.shows(s.part<FilterBar>(u"filterBar"_qs)));
        QCOMPARE(s.part<VeltrumLabel>(u"filterLabel"_qs)->text(), QStringLiteral("Only Bravo"));
        // The subtitle counts the rows left by the filter, not the three revisions in the store.
        QCOMPARE(s.part<VeltrumNavBar>(u"navBar"_qs)->subtitleLabel()->text(), QStringLiteral("1 revision waiting"));
        QVERIFY(!s.navigation.reviewChannelId());  // taken once

        QTest::mouseClick(s.part<VeltrumButton>(u"showAll"_qs), Qt::LeftButton);
        QCOMPARE(s.table()->displayKeys().size(), 3);
        QVERIFY(!s.shows(s.part<FilterBar>(u"filterBar"_qs)));

        // A channel unknown to the channel list is named by its id; a hand-over while the
        // screen is shown applies too.
        s.navigation.goReview(QStringLiteral("ch9"));
        QCOMPARE(s.part<VeltrumLabel>(u"filterLabel"_qs)->text(), QStringLiteral("Only ch9"));
        QCOMPARE(s.table()->displayKeys(), QStringList());

        // A new visit without a hand-over shows every channel.
        ReviewScreen again(&s.fixture.store, &s.fixture.channelsStore, &s.navigation, &s.commands, true,
                           [] { return fixedNow; });
        QVERIFY(!again.channelFilter());
        QCOMPARE(again.findChild<VeltrumTable*>(u"table"_qs)->displayKeys().size(), 3);
    }

    void reloadsKeepTheSelectionAndShowFailures()
    {
        Screen s;
        s.clickRow("3");
        s.clickRow("1", Qt::ControlModifier);
        // Refresh is bound while the screen lives; a failed reload keeps the list.
        s.fixture.api.responder = {};
        QVERIFY(s.commands.run(Cmd::refresh));
        QVERIFY(!s.part<VeltrumButton>(u"refresh"_qs)->isEnabled());
        s.fixture.api.next("listRevisions")
            ->fail(StatusCode::unavailable, QStringLiteral("The server cannot be reached."));
        QVERIFY(turnUntil([&] { return s.shows(s.part<VeltrumBanner>(u"error"_qs)); }));
        QCOMPARE(bannerText(s.part<VeltrumBanner>(u"error"_qs)), QStringLiteral("The server cannot be reached."));
        QCOMPARE(s.table()->displayKeys().size(), 3);

        // Revision 3 was decided elsewhere: it leaves, the selection keeps its id.
        QTest::mouseClick(s.part<VeltrumButton>(u"refresh"_qs), Qt::LeftButton);
        s.fixture.api.next("listRevisions")->resolve(makeRevisions({{1, "ch1", 90}, {2, "ch1", 30}}));
        QVERIFY(turnUntil([&] { return !s.shows(s.part<VeltrumBanner>(u"error"_qs)); }));
        // selected() keeps ids in the order they were clicked, even when a revision has left the
        // queue; chosen() gives only those still in it. Here that is revision 1 alone, so the
        // detail pane changes from a count to its diff.
        QCOMPARE(s.screen->selected(), (QStringList{"3", "1"}));
        QCOMPARE(s.screen->chosen().size(), 1);
        QVERIFY(s.diff());
        QCOMPARE(s.diff()->revisionId(), 1);
    }

    void failedDiffRetriesWhenChosenAgain()
    {
        Screen s;
        s.fixture.api.responder = {};
        s.clickRow("1");
        s.fixture.api.next("getDiff")->fail(StatusCode::internal, QStringLiteral("The diff could not be made."));
        DiffView* view = s.diff();
        QVERIFY(turnUntil([&] { return view->findChild<VeltrumBanner*>(u"diffError"_qs)->isVisibleTo(view); }));
        QCOMPARE(bannerText(view->findChild<VeltrumBanner*>(u"diffError"_qs)),
                 QStringLiteral("The diff could not be made."));
        // The summary line stays although the diff failed. left(14) cuts it right after the colon,
        // so the rest of the line is not tested.
        QCOMPARE(view->findChild<VeltrumLabel*>(u"summary"_qs)->text().left(14), QStringLiteral("43 programmes:"));
        s.clickRow("2");
        s.clickRow("1");
        // One call each for 1, 2 and 1 again: a failed diff is not kept as the answer, so choosing
        // the revision again asks anew. Nothing answers this time, which leaves the loading part
        // showing.
        QCOMPARE(s.fixture.api.count("getDiff"), 3);
        QVERIFY(s.diff()->findChild<QWidget*>(u"loading"_qs)->isVisibleTo(s.diff()));
    }

    void readOnlyUserOnlyLooks()
    {
        Screen s(false);
        // part() finds no button at all: for a viewer they are missing, not just disabled.
        QVERIFY(!s.accept());
        QVERIFY(!s.reject());
        QVERIFY(s.shows(s.part<QWidget>(u"readOnly"_qs)));
        s.clickRow("2");
        QVERIFY(s.diff());
        // Called directly, since there is no button to click. Revision 2 has a failed check and
        // would normally bring up the question, so the checks below show that accept() itself
        // respects the read-only setting.
        s.screen->accept();
        QVERIFY(!s.shows(s.confirm()));
        QCOMPARE(s.fixture.api.count("accept"), 0);
    }
};

// Makes the QApplication that the widgets need and then runs the test slots.
QTEST_MAIN(TestReviewScreen)
#include "test_review_screen.moc"
