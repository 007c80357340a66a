// The results and history tabs of the scout screen, and the run in focus staying the one
// chosen last, over stores fed by the fake API.

#include "kit/veltrum_badge.h"
#include "kit/veltrum_button.h"
#include "kit/veltrum_empty.h"
#include "kit/veltrum_table.h"
#include "support/table_clicks.h"
#include "ui/scout/candidate_card.h"
#include "ui/scout/candidates_panel.h"
#include "ui/scout/history_tab.h"
#include "ui/scout/results_tab.h"
#include "ui/scout/run_progress_bar.h"
#include "ui/widgets/confirm_bar.h"
#include "ui/scout/scout_fixture.h"

using testsupport::clickRow;

namespace {
// A finished run with candidates for two channels and nothing for a third.
epg::ScoutRun finishedRun()
{
    // The totals asserted in the tests come from here: 3 + 1 + 0 proposals make 4, and the 1200
    // tokens turn on the agent, which the caption words as web search.
    return makeRun("run-2", epg::SCOUT_RUN_STATE_DONE, 3, 3,
                   {{"ch1", {"p1", "p2", "p3"}, 30, "catalogue", "Two feeds list this channel."},
                    {"ch3", {"p4"}, 48, "agent"},
                    {"ch4", {}, 0, "none"}},
                   1200);
}

// Coverage days and confidence disagree on purpose for the order: p2 has 7 days at 0.695 and p1
// has 3 days at 0.9, so p2 comes first only when days decide. p3 is dismissed and has the fewest
// days, so it ends up last. p4 has an empty site.
void addProposals(ScoutFixture& f)
{
    f.proposals.insert("ch1", {makeProposal({"p1", "ch1", "low.example.ph", 0.9, 3}),
                               makeProposal({"p2", "ch1", "best.example.ph", 0.695, 7}),
                               makeProposal({"p3", "ch1", "gone.example.ph", 0.5, 1, true})});
    f.proposals.insert("ch3", {makeProposal({"p4", "ch3", "", 0.71, 14})});
}

// The panel's cards, best first: cards are made in that order.
QList<CandidateCard*> cardsOf(CandidatesPanel* panel)
{
    return panel->findChildren<CandidateCard*>(u"candidate"_qs);
}
}  // namespace

class TestScoutResults : public QObject {
    Q_OBJECT

private slots:
    void noRunYet()
    {
        ScoutFixture f;
        // Nothing was put in the runs, so the list loads successfully but empty, which is a
        // different case from a server that refuses it.
        f.open();
        clickSegment(f.tabs(), int(ScoutTab::results));
        auto* tab = f.screen->tabAs<ResultsTab>();
        QVERIFY(f.shows(tab->findChild<VeltrumEmpty*>(u"noRun"_qs)));
        QCOMPARE(tab->findChild<VeltrumEmpty*>(u"noRun"_qs)->findChild<VeltrumLabel*>()->text(),
                 QStringLiteral("No scout run yet. Start one on the \"New run\" tab."));
    }

    void headerTableAndCandidates()
    {
        ScoutFixture f;
        f.runs = {finishedRun()};
        addProposals(f);
        f.open();
        clickSegment(f.tabs(), int(ScoutTab::results));
        auto* tab = f.screen->tabAs<ResultsTab>();
        QCOMPARE(tab->findChild<VeltrumLabel*>(u"counts"_qs)->text(),
                 QStringLiteral("3 of 3 channels, 4 proposals, 1200 tokens"));
        // The run starts at 06:00 UTC and the caption reads 14:00, so the time is shown in a zone
        // eight hours ahead of UTC.
        QCOMPARE(tab->findChild<VeltrumLabel*>(u"caption"_qs)->text(),
                 QStringLiteral("Started by ana at 2026-11-18 14:00, web search on"));
        // 3 of 3 channels done gives exactly 1.0.
        QCOMPARE(tab->findChild<RunProgressBar*>(u"progress"_qs)->fraction(), 1.0);
        QVERIFY(!f.shows(tab->findChild<VeltrumButton*>(u"cancel"_qs)));  // the run is over

        // "Best candidate" going up: sites in order, the row without one last.
        QVERIFY(turnUntil([&] { return !f.store.candidatesOf("ch1").isEmpty(); }));
        // The column index of "Best candidate". The wait above comes first because the candidates
        // load separately from the run, and sorting by them means little until they are there.
        const int best = 1;
        QTest::mouseClick(tab->findChild<VeltrumTable*>(u"table"_qs)->header(), Qt::LeftButton, {},
                          tab->findChild<VeltrumTable*>(u"table"_qs)->headerTitleRect(best).center().toPoint());
        // ch3 has a candidate with an empty site and still sorts as a row with a candidate, ahead
        // of best.example.ph; ch4 has no candidate at all and stays at the end.
        QCOMPARE(tab->findChild<VeltrumTable*>(u"table"_qs)->displayKeys(), (QStringList{"ch3", "ch1", "ch4"}));

        // Most coverage days first; the tone of 0.695 is from the unrounded value.
        clickRow(tab->findChild<VeltrumTable*>(u"table"_qs), "ch1");
        CandidatesPanel* panel = tab->candidates();
        QVERIFY(panel);
        QCOMPARE(panel->findChild<VeltrumLabel*>(u"title"_qs)->text(), QStringLiteral("Alpha"));
        QCOMPARE(panel->findChild<VeltrumLabel*>(u"note"_qs)->text(), QStringLiteral("Two feeds list this channel."));
        // Three cards, so the dismissed proposal is still listed and not filtered out.
        const auto cards = cardsOf(panel);
        QCOMPARE(cards.size(), 3);
        QVERIFY(cards[0]->best());
        using Badges = QList<std::pair<QString, VeltrumTone>>;
        // 0.695 is written as 70% but keeps the warning tone, while 0.9 below gets success.
        // Rounding before choosing the tone would show a weaker candidate as a strong one.
        QCOMPARE(cards[0]->badges(), (Badges{{"Best", VeltrumTone::accent}, {"70% confident", VeltrumTone::warning}}));
        QCOMPARE(cards[1]->badges(), (Badges{{"90% confident", VeltrumTone::success}}));
        QCOMPARE(cards[2]->badges(),
                 (Badges{{"50% confident", VeltrumTone::warning}, {"Dismissed", VeltrumTone::neutral}}));
        QVERIFY(cards[0]->findChild<VeltrumButton*>(u"accept"_qs));
        QVERIFY(!cards[2]->findChild<VeltrumButton*>(u"accept"_qs));  // dismissed: no buttons

        // A channel whose run found nothing.
        clickRow(tab->findChild<VeltrumTable*>(u"table"_qs), "ch4");
        // "Was found" is the wording for a channel whose result lists no proposals; a channel that
        // had some and lost them reads "is left", as in acceptingACandidate().
        QCOMPARE(tab->candidates()->findChild<VeltrumLabel*>(u"empty"_qs)->text(),
                 QStringLiteral("No candidate was found for this channel."));
        QVERIFY(cardsOf(tab->candidates()).isEmpty());

        // The way to the sources is offered even without a candidate, and it carries the channel
        // along, so the other section can open on ch4.
        QTest::mouseClick(tab->candidates()->findChild<VeltrumButton*>(u"openSources"_qs), Qt::LeftButton);
        QCOMPARE(f.navigation.section(), Section::sources);
        QCOMPARE(f.navigation.channelId(), QStringLiteral("ch4"));
    }

    // Follows one accept from the click to the notice, with the test answering the proposal calls
    // by hand so that it can look at the states in between.
    void acceptingACandidate()
    {
        ScoutFixture f;
        f.runs = {finishedRun()};
        addProposals(f);
        f.open();
        // The sources section shows the same channel.
        run(f.sources.reload());
        // Wraps the fixture's responder: the capture copies the old function before the assignment
        // replaces it, so the inner call does not end up calling itself. The calls named here
        // return unanswered and stay pending, and the rest are answered as before.
        f.api.responder = [responder = f.api.responder, &f](FakeCall& call) {
            if (call.name == QLatin1String("listSources") || call.name == QLatin1String("listProposals")
                || call.name == QLatin1String("acceptProposal") || call.name == QLatin1String("dismissProposal"))
                return;  // answered by the test
            responder(call);
        };
        clickSegment(f.tabs(), int(ScoutTab::results));
        auto* tab = f.screen->tabAs<ResultsTab>();
        clickRow(tab->findChild<VeltrumTable*>(u"table"_qs), "ch1");
        CandidateCard* best = cardsOf(tab->candidates()).first();
        QTest::mouseClick(best->findChild<VeltrumButton*>(u"accept"_qs), Qt::LeftButton);
        // The cards are looked up again after the click instead of reusing the earlier pointer, so
        // the check does not depend on the same card objects surviving.
        QVERIFY(cardsOf(tab->candidates()).first()->findChild<VeltrumButton*>(u"accept"_qs)->isBusy());
        QVERIFY(
            !cardsOf(tab->candidates()).at(1)->findChild<VeltrumButton*>(u"accept"_qs)->isEnabled());  // one at a time
        auto accept = f.api.next("acceptProposal");
        // p2 is the first card because of its 7 days, so this also shows that the button belongs
        // to the card on top.
        QCOMPARE(accept->args.at(0).toString(), QStringLiteral("p2"));
        // An empty source is enough, since the notice and the panel are checked and not the source
        // itself.
        accept->resolve(epg::Source());
        // The candidates of every channel of the run load again; the server leaves accepted
        // proposals out, here every one of ch1's.
        QVERIFY(turnUntil([&] {
            // Each pass answers at most one pending load. ch1 gets an empty list and ch3 its own
            // p4; a load left unanswered could hold back the notice that ends the wait.
            if (auto call = f.api.next("listProposals")) {
                const QString channel = call->args.at(0).toString();
                call->resolve(channel == QLatin1String("ch1") ? QList<epg::Proposal>{} : f.proposals.value(channel));
            }
            return f.shows(tab->findChild<VeltrumBanner*>(u"notice"_qs));
        }));
        QCOMPARE(bannerText(tab->findChild<VeltrumBanner*>(u"notice"_qs)),
                 QStringLiteral("Accepted: it is now a candidate source in review. Approve it on the Sources screen."));
        QVERIFY(cardsOf(tab->candidates()).isEmpty());
        QCOMPARE(tab->candidates()->findChild<VeltrumLabel*>(u"empty"_qs)->text(),
                 QStringLiteral("No candidate is left for this channel."));
    }

    // Stopping takes two steps, the button and then the confirmation, and no call is expected
    // before the second.
    void stoppingARunningRun()
    {
        ScoutFixture f;
        f.runs = {makeRun("run-1", epg::SCOUT_RUN_STATE_RUNNING, 0, 0)};
        f.open();
        clickSegment(f.tabs(), int(ScoutTab::results));
        auto* tab = f.screen->tabAs<ResultsTab>();
        // No token count appears because the run was made without tokens, which leaves the agent
        // off.
        QCOMPARE(tab->findChild<VeltrumLabel*>(u"counts"_qs)->text(), QStringLiteral("0 of 0 channels, 0 proposals"));
        // A run that does not know its channels yet has a total of 0, and the fraction has to be
        // 0.0 and not the result of dividing by zero.
        QCOMPARE(tab->findChild<RunProgressBar*>(u"progress"_qs)->fraction(), 0.0);
        QCOMPARE(tab->findChild<VeltrumTable*>(u"table"_qs)->displayKeys(), QStringList());
        QVERIFY(f.shows(tab->findChild<VeltrumButton*>(u"cancel"_qs)));
        QTest::mouseClick(tab->findChild<VeltrumButton*>(u"cancel"_qs), Qt::LeftButton);
        QVERIFY(f.shows(tab->findChild<ConfirmBar*>(u"confirm"_qs)));
        QCOMPARE(bannerText(tab->findChild<ConfirmBar*>(u"confirm"_qs)->banner()),
                 QStringLiteral("Stop this run? What it found so far is kept."));
        QTest::mouseClick(tab->findChild<ConfirmBar*>(u"confirm"_qs)->actionButton(), Qt::LeftButton);
        auto cancel = f.api.next("cancelScout");
        QVERIFY(cancel);
        QCOMPARE(cancel->args.at(0).toString(), QStringLiteral("run-1"));
        // The bar stays up and busy while the server has not answered.
        QVERIFY(tab->findChild<ConfirmBar*>(u"confirm"_qs)->isBusy());
        // f.runs still holds the running copy, so the cancelled state seen by the checks below can
        // only come from this answer.
        cancel->resolve(makeRun("run-1", epg::SCOUT_RUN_STATE_CANCELLED, 0, 0));
        QVERIFY(turnUntil([&] { return !f.shows(tab->findChild<ConfirmBar*>(u"confirm"_qs)); }));
        QVERIFY(!f.shows(tab->findChild<VeltrumButton*>(u"cancel"_qs)));
    }

    // A refused stop or accept opens the error dialog; the run and the card are ready for
    // another try once it closes.
    void refusalsOpenTheErrorDialog()
    {
        {
            // The refused stop: the confirmation may close only after the dialog, and the stop
            // button has to come back because the run goes on.
            ScoutFixture f;
            f.runs = {makeRun("run-1", epg::SCOUT_RUN_STATE_RUNNING, 0, 0)};
            f.open();
            clickSegment(f.tabs(), int(ScoutTab::results));
            auto* tab = f.screen->tabAs<ResultsTab>();
            QTest::mouseClick(tab->findChild<VeltrumButton*>(u"cancel"_qs), Qt::LeftButton);
            QTest::mouseClick(tab->findChild<ConfirmBar*>(u"confirm"_qs)->actionButton(), Qt::LeftButton);
            // The call is still pending here because the fixture's responder does not know
            // cancelScout.
            f.api.next("cancelScout")->fail(StatusCode::unavailable, QStringLiteral("The server cannot be reached."));
            QVERIFY(
                turnUntil([&] { return f.dialogTexts().contains(QStringLiteral("The server cannot be reached.")); }));
            QVERIFY(f.choose(QStringLiteral("OK")));
            QVERIFY(turnUntil([&] { return !f.shows(tab->findChild<ConfirmBar*>(u"confirm"_qs)); }));
            QVERIFY(!tab->findChild<ConfirmBar*>(u"confirm"_qs)->isBusy());
            QVERIFY(f.shows(tab->findChild<VeltrumButton*>(u"cancel"_qs)));  // still running
        }
        {
            // The refused accept, in a fixture of its own so that no dialog or run is carried over
            // from the block above.
            ScoutFixture f;
            f.runs = {finishedRun()};
            addProposals(f);
            f.open();
            clickSegment(f.tabs(), int(ScoutTab::results));
            auto* tab = f.screen->tabAs<ResultsTab>();
            clickRow(tab->findChild<VeltrumTable*>(u"table"_qs), "ch1");
            // Candidates arrive after the run, so the first card may not exist right after the row
            // is clicked.
            QVERIFY(turnUntil([&] { return !cardsOf(tab->candidates()).isEmpty(); }));
            QTest::mouseClick(cardsOf(tab->candidates()).first()->findChild<VeltrumButton*>(u"accept"_qs),
                              Qt::LeftButton);
            f.api.next("acceptProposal")->fail(StatusCode::notFound, QStringLiteral("This proposal is gone."));
            QVERIFY(turnUntil([&] { return f.dialogTexts().contains(QStringLiteral("This proposal is gone.")); }));
            QVERIFY(f.choose(QStringLiteral("OK")));
            // Looks the first card up anew on each pass, so it also holds if the panel replaces
            // its cards. Both conditions matter: not busy alone could still leave a disabled
            // button.
            QVERIFY(turnUntil([&] {
                VeltrumButton* accept = cardsOf(tab->candidates()).first()->findChild<VeltrumButton*>(u"accept"_qs);
                return !accept->isBusy() && accept->isEnabled();
            }));
            // The notice is for success; a refusal is told by the dialog alone.
            QVERIFY(!f.shows(tab->findChild<VeltrumBanner*>(u"notice"_qs)));
        }
    }

    // Opening a run from the history has to change the focus in the store and the tab together,
    // since the results tab shows the run in focus.
    void historyOpensAnOlderRun()
    {
        ScoutFixture f;
        epg::ScoutRun older = makeRun("run-1", epg::SCOUT_RUN_STATE_DONE, 2, 2, {{"ch2", {}, 10, "none"}});
        *older.mutable_started_at() = int64::tsOf(fixedNow.addDays(-1));
        // The newest run comes first in the list, the order in which the table is expected to show
        // them.
        f.runs = {finishedRun(), older};
        f.open();
        QCOMPARE(f.store.focus()->id(), "run-2");  // the newest at first
        clickSegment(f.tabs(), int(ScoutTab::history));
        auto* tab = f.screen->tabAs<HistoryTab>();
        QCOMPARE(tab->findChild<VeltrumTable*>(u"table"_qs)->displayKeys(), (QStringList{"run-2", "run-1"}));
        QCOMPARE(tab->findChild<VeltrumTable*>(u"table"_qs)->selected(), QStringList{"run-2"});
        clickRow(tab->findChild<VeltrumTable*>(u"table"_qs), "run-1");
        QTest::keyClick(tab->findChild<VeltrumTable*>(u"table"_qs), Qt::Key_Return);
        QVERIFY(turnUntil([&] { return f.screen->tab() == ScoutTab::results; }));
        QCOMPARE(f.store.focus()->id(), "run-1");
        // ch2 is found only in run-1, while run-2 would show ch1, ch3 and ch4, so this proves that
        // the table changed runs.
        QCOMPARE(f.screen->tabAs<ResultsTab>()->findChild<VeltrumTable*>(u"table"_qs)->displayKeys(),
                 QStringList{"ch2"});
    }

    void focusStaysOnTheRunChosenLast()
    {
        // Two running runs whose current copies arrive in the reverse order of the choices.
        ScoutFixture f;
        // run-b is first in the list and so has the focus after open(); run-a is f.runs[1].
        f.runs = {makeRun("run-b", epg::SCOUT_RUN_STATE_RUNNING, 1, 4),
                  makeRun("run-a", epg::SCOUT_RUN_STATE_RUNNING, 1, 2)};
        f.open();
        // Drops getScoutRun and passes on everything else, so the test decides in which order the
        // copies come back.
        f.api.responder = [responder = f.api.responder](FakeCall& call) {
            if (call.name != QLatin1String("getScoutRun"))
                responder(call);
        };
        // start() lets a task run without waiting for it, unlike run(), so both choices can be
        // open at the same time.
        auto first = start(f.store.select(f.runs[1]));
        auto second = start(f.store.select(f.runs[0]));
        std::vector<std::shared_ptr<FakeCall>> calls;
        // Skips calls that were already answered, such as any made while the screen opened. The
        // remaining two are in the order of the choices: calls[0] asks for run-a and calls[1] for
        // run-b.
        for (const auto& call : f.api.named("getScoutRun"))
            if (!call->done)
                calls.push_back(call);
        QCOMPARE(calls.size(), size_t(2));
        // The later choice is answered first. The copy of run-a then arrives last, and taking
        // whichever answer is newest would move the focus back to run-a.
        calls[1]->resolve(makeRun("run-b", epg::SCOUT_RUN_STATE_RUNNING, 2, 4));
        calls[0]->resolve(makeRun("run-a", epg::SCOUT_RUN_STATE_RUNNING, 2, 2));
        QVERIFY(turnUntil([&] { return first.done() && second.done(); }));
        QCOMPARE(f.store.focus()->id(), "run-b");
        // The list said 1 and the fetched copy says 2, so the focus holds the fetched copy and not
        // the one from the list.
        QCOMPARE(f.store.focus()->channels_done(), 2);

        // A reload from the change stream that refocuses run-b while the user chooses run-a:
        // run-a's copy comes first, the reload's late copy of run-b must not win.
        auto reload = start(f.store.reloadRuns(true));
        auto third = start(f.store.select(f.runs[1]));
        std::shared_ptr<FakeCall> forA, forB;
        for (const auto& call : f.api.named("getScoutRun")) {
            // Told apart by id and not by position, because the reload and the choice each send
            // their own call and their order is not what is tested.
            if (!call->done)
                (call->args.at(0).toString() == QLatin1String("run-a") ? forA : forB) = call;
        }
        QVERIFY(forA && forB);
        // Here run-a is answered first and run-b last, so the late copy belongs to the reload. The
        // user's choice has to win although it was answered earlier.
        forA->resolve(makeRun("run-a", epg::SCOUT_RUN_STATE_RUNNING, 2, 2));
        forB->resolve(makeRun("run-b", epg::SCOUT_RUN_STATE_RUNNING, 3, 4));
        QVERIFY(turnUntil([&] { return reload.done() && third.done(); }));
        QCOMPARE(f.store.focus()->id(), "run-a");
    }
};

QTEST_MAIN(TestScoutResults)
#include "test_scout_results.moc"
