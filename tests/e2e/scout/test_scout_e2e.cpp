// The scout section of the real console against a real tavrel-epg-server with its demo
// catalogue: two channels without a source are picked on the channels screen and handed
// to the scout, the run is followed to done, the best candidate of one channel shows, accepting it makes a proposed
// source that the sources section shows on that channel. Saves pictures of every tab, light and dark.
#include <QTest>

#include "kit/veltrum_banner.h"
#include "kit/veltrum_button.h"
#include "kit/veltrum_label.h"
#include "kit/veltrum_segmented.h"
#include "kit/veltrum_table.h"
#include "kit/veltrum_theme.h"
#include "state/channels_store.h"
#include "state/scout_store.h"
#include "state/workspace_scope.h"
#include "support/console_harness.h"
#include "support/demo_server.h"
#include "support/table_clicks.h"
#include "ui/channels/channels_screen.h"
#include "ui/channels/multi.h"
#include "ui/scout/candidate_card.h"
#include "ui/scout/candidates_panel.h"
#include "ui/scout/catalog_tab.h"
#include "ui/scout/history_tab.h"
#include "ui/scout/new_run_tab.h"
#include "ui/scout/results_tab.h"
#include "ui/scout/run_progress_bar.h"
#include "ui/scout/scout_screen.h"
#include "ui/sources/channel_sources.h"
#include "ui/sources/source_card.h"
#include "ui/sources/sources_screen.h"

using testsupport::clickRow;
using testsupport::ConsoleHarness;
using testsupport::DemoServer;
using testsupport::spinUntil;

namespace {
void clickTab(ScoutScreen* screen, ScoutTab tab)
{
    auto* tabs = screen->findChild<VeltrumSegmented*>(u"tabs"_qs);
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->segmentRect(int(tab)).center());
}
}  // namespace

class TestScoutE2e : public QObject {
    Q_OBJECT

    DemoServer m_server;

private slots:
    void initTestCase()
    {
        QVERIFY2(m_server.start(), qPrintable(m_server.error()));
        VeltrumTheme::instance()->setForcedBrightness(VeltrumBrightness::light);
    }

    void cleanupTestCase() { VeltrumTheme::instance()->setForcedBrightness(std::nullopt); }

    void scoutedCandidateBecomesAProposedSource()
    {
        ConsoleHarness c(m_server, {.pictures = QStringLiteral("scout")});
        QVERIFY(c.signInToShell(QStringLiteral("scheduler")));
        QVERIFY(c.go(Section::channels, {}, [&] {
            auto* screen = c.screen<ChannelsScreen>();
            return screen && !screen->findChild<VeltrumTable*>(u"table"_qs)->displayKeys().isEmpty();
        }));

        // Dalisay and Tinig have no source at all.
        auto* list = c.screen<ChannelsScreen>();
        auto* rows = list->findChild<VeltrumTable*>(u"table"_qs);
        clickRow(rows, QStringLiteral("dalisay"));
        clickRow(rows, QStringLiteral("tinig"), Qt::ControlModifier);
        auto* multi = list->findChild<channels::Multi*>(u"side"_qs);
        QVERIFY(multi);
        QTest::mouseClick(multi->findChild<VeltrumButton*>(u"scout"_qs), Qt::LeftButton);
        QVERIFY(spinUntil([&] { return c.screen<ScoutScreen>() != nullptr; }));
        ScoutScreen* screen = c.screen<ScoutScreen>();
        ScoutStore* store = c.stores()->scout();
        QVERIFY(!screen->findChild<VeltrumBanner*>(u"unavailable"_qs)->isVisibleTo(screen));
        auto* newRun = screen->tabAs<NewRunTab>();
        QVERIFY(newRun);
        QCOMPARE(newRun->scope(), ScoutScope::selected);
        QStringList ticked = newRun->ticked();
        ticked.sort();
        QCOMPARE(ticked, (QStringList{QStringLiteral("dalisay"), QStringLiteral("tinig")}));
        // The demo's finished run is in the history already.
        QVERIFY(spinUntil([&] { return !store->runs().isEmpty(); }));
        QVERIFY(c.picture(QStringLiteral("scout-new-run")));

        QTest::mouseClick(newRun->findChild<VeltrumButton*>(u"start"_qs), Qt::LeftButton);
        QVERIFY(spinUntil([&] { return screen->tab() == ScoutTab::results; }));
        auto* results = screen->tabAs<ResultsTab>();
        QVERIFY(results);
        // The new run in focus, followed until both channels are done.
        QVERIFY(store->focus());
        const std::string runId = store->focus()->id();
        QVERIFY(runId != "scout-demo");
        QVERIFY(spinUntil(
            [&] {
                return results->findChild<VeltrumLabel*>(u"counts"_qs)
                    ->text()
                    .startsWith(QStringLiteral("2 of 2 channels, "));
            },
            30000));
        QCOMPARE(store->focus()->id(), runId);
        QCOMPARE(store->focus()->state(), epg::SCOUT_RUN_STATE_DONE);
        QCOMPARE(results->findChild<RunProgressBar*>(u"progress"_qs)->fraction(), 1.0);
        QVERIFY(!results->findChild<VeltrumButton*>(u"cancel"_qs)->isVisible());
        QVERIFY(spinUntil([&] { return results->findChild<VeltrumTable*>(u"table"_qs)->displayKeys().size() == 2; }));

        // Dalisay's candidate: the feed with two days ahead (the other one that names it
        // carries less than the 24 hours asked for).
        clickRow(results->findChild<VeltrumTable*>(u"table"_qs), QStringLiteral("dalisay"));
        QVERIFY(results->candidates());
        QVERIFY(spinUntil([&] { return results->candidates()->findChild<CandidateCard*>(u"candidate"_qs); }));
        CandidateCard* best = results->candidates()->findChild<CandidateCard*>(u"candidate"_qs);  // the first
        QVERIFY(best->best());
        const epg::Proposal chosen = store->candidatesOf(QStringLiteral("dalisay")).first();
        QVERIFY2(chosen.source().url().find("/catalog/pinas-tv-guide.xml") != std::string::npos,
                 chosen.source().url().c_str());
        QVERIFY(c.picture(QStringLiteral("scout-results")));

        QTest::mouseClick(best->findChild<VeltrumButton*>(u"accept"_qs), Qt::LeftButton);
        QVERIFY(spinUntil([&] { return results->findChild<VeltrumBanner*>(u"notice"_qs)->isVisibleTo(results); }));
        QVERIFY(c.picture(QStringLiteral("scout-accepted")));

        // The sources section shows the accepted candidate as a proposed source of Dalisay.
        QTest::mouseClick(results->candidates()->findChild<VeltrumButton*>(u"openSources"_qs), Qt::LeftButton);
        QVERIFY(spinUntil([&] {
            auto* shown = c.screen<SourcesScreen>();
            auto* pane = shown ? shown->findChild<sources::ChannelSources*>(u"channelSources"_qs) : nullptr;
            if (!pane || pane->channelId() != "dalisay")
                return false;
            for (auto* card : pane->findChildren<sources::SourceCard*>())
                if (card->source().url() == chosen.source().url()
                    && card->source().state() == epg::SOURCE_STATE_PROPOSED)
                    return true;
            return false;
        }));
        QVERIFY(c.picture(QStringLiteral("scout-accepted-in-sources")));

        // The history lists the new run above the demo's; the catalogue its five feeds.
        QVERIFY(c.go(Section::scout, {}, [&] { return c.screen<ScoutScreen>() != nullptr; }));
        screen = c.screen<ScoutScreen>();
        clickTab(screen, ScoutTab::history);
        auto* history = screen->tabAs<HistoryTab>();
        QVERIFY(history);
        QVERIFY(spinUntil([&] { return history->findChild<VeltrumTable*>(u"table"_qs)->displayKeys().size() >= 2; }));
        QVERIFY(history->findChild<VeltrumTable*>(u"table"_qs)->displayKeys().contains(QString::fromStdString(runId)));
        QVERIFY(c.picture(QStringLiteral("scout-history")));
        clickTab(screen, ScoutTab::catalog);
        auto* catalog = screen->tabAs<CatalogTab>();
        QVERIFY(catalog);
        QVERIFY(spinUntil([&] { return catalog->findChild<VeltrumTable*>(u"table"_qs)->displayKeys().size() == 5; }));
        QVERIFY(c.picture(QStringLiteral("scout-catalog")));
    }
};

QTEST_MAIN(TestScoutE2e)
#include "test_scout_e2e.moc"
