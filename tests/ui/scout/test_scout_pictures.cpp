// Renders every tab of the scout section offscreen, light and dark, to PNG files for
// review (build/ui-screenshots/scout/): a running run, a finished run with candidates, the
// history, an empty catalogue and a full one, a server without scouting, and a viewer's.

#include <QImage>

#include "kit/veltrum_table.h"
#include "kit/veltrum_theme.h"
#include "support/table_clicks.h"
#include "support/ui_pictures.h"
#include "ui/scout/results_tab.h"
#include "ui/scout/scout_fixture.h"

using testsupport::clickRow;

namespace {
// Runs are listed newest first, so the optional running run goes in front of the finished one and
// the cancelled one. Called before open(), so the first loads already find the data.
void fill(ScoutFixture& f, bool running)
{
    // Covers the different kinds of row: two candidates, one found by the agent, and two channels
    // with nothing, of which one has a note. The 1840 tokens also mark the run as one that used
    // the agent.
    epg::ScoutRun finished =
        makeRun("run-2", epg::SCOUT_RUN_STATE_DONE, 4, 4,
                {{"ch1", {"p1", "p2"}, 46.5, "catalogue", "Two catalogue feeds list this channel."},
                 {"ch3", {"p3"}, 20, "agent"},
                 {"ch4", {}, 0, "none", "No feed lists this channel."},
                 {"ch2", {}, 0, "none"}},
                1840);
    epg::ScoutRun older = makeRun("run-1", epg::SCOUT_RUN_STATE_CANCELLED, 1, 6);
    *older.mutable_started_at() = int64::tsOf(fixedNow.addDays(-2));
    f.runs = {finished, older};
    if (running)
        f.runs.prepend(makeRun("run-3", epg::SCOUT_RUN_STATE_RUNNING, 3, 8, {{"ch1", {}, 12, "catalogue"}}));
    f.proposals.insert("ch1", {makeProposal({"p1", "ch1", "epg.kapamilya.example", 0.92, 14}),
                               makeProposal({"p2", "ch1", "guide.example.ph", 0.64, 5})});
    f.proposals.insert("ch3", {makeProposal({"p3", "ch3", "", 0.71, 3})});
    // One feed with no error, one whose last read failed and one without a site, so the table is
    // drawn with each kind of row.
    f.catalog = {makeFeed("f1", "Kapamilya Guide", 10), makeFeed("f2", "Pinoy Listings", 20, "feed answered 503"),
                 makeFeed("f3", "", 40)};
}
}  // namespace

class TestScoutPictures : public QObject {
    Q_OBJECT

private slots:
    void pictures_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }
    void pictures()
    {
        QFETCH(bool, dark);
        // The theme object is shared by the whole process, so setting it once here covers the four
        // screens built below.
        VeltrumTheme::instance()->setForcedBrightness(dark ? VeltrumBrightness::dark : VeltrumBrightness::light);
        const QString suffix = dark ? QStringLiteral("-dark") : QStringLiteral("-light");
        const QString area = QStringLiteral("scout");
        QStringList saved;
        // Collects the paths and checks nothing yet, so the whole set is written before a check
        // can end the test. A name becomes, for example, scout-history-dark.
        const auto picture = [&](ScoutFixture& f, const QString& name) {
            saved << testsupport::saveUiPicture(f.screen.get(), area, name + suffix);
        };
        {
            ScoutFixture f;
            fill(f, true);
            // The handed-over channels give the new-run tab ticked rows, in a state where a run is
            // already going.
            f.open(true, QStringList{"ch1", "ch3"});
            picture(f, QStringLiteral("scout-new-run-running"));
            clickSegment(f.tabs(), int(ScoutTab::results));
            picture(f, QStringLiteral("scout-results-running"));
            clickSegment(f.tabs(), int(ScoutTab::history));
            picture(f, QStringLiteral("scout-history"));
            clickSegment(f.tabs(), int(ScoutTab::catalog));
            picture(f, QStringLiteral("scout-catalogue"));
        }
        {
            // Each block has its own fixture, so the screen of the block before is gone when this
            // one opens. Without a running run, the finished one is the newest and its candidates
            // can be shown.
            ScoutFixture f;
            fill(f, false);
            f.open();
            clickSegment(f.tabs(), int(ScoutTab::results));
            clickRow(f.screen->tabAs<ResultsTab>()->findChild<VeltrumTable*>(u"table"_qs), QStringLiteral("ch1"));
            QTest::qWait(50);
            picture(f, QStringLiteral("scout-results-candidates"));
        }
        {
            // Left unfilled, so the catalogue is empty and there is no run; false opens the screen
            // for a user who may not change anything.
            ScoutFixture f;
            f.open(false);
            picture(f, QStringLiteral("scout-new-run-read-only"));
            clickSegment(f.tabs(), int(ScoutTab::catalog));
            picture(f, QStringLiteral("scout-catalogue-empty-read-only"));
        }
        {
            ScoutFixture f;
            // Set before open() so that the very first loads fail.
            f.unavailable = true;
            f.open();
            clickSegment(f.tabs(), int(ScoutTab::catalog));
            picture(f, QStringLiteral("scout-unavailable"));
        }
        for (const QString& path : saved) {
            QVERIFY2(!path.isEmpty(), "a picture could not be saved");
            // Reads the file back from disk, so what is checked is the saved picture and not the
            // live widget.
            QVERIFY2(testsupport::showsText(QImage(path), 12), qPrintable(path));
        }
        // Gives up the forced brightness, which would otherwise stay on the shared theme object.
        VeltrumTheme::instance()->setForcedBrightness(std::nullopt);
    }
};

QTEST_MAIN(TestScoutPictures)
#include "test_scout_pictures.moc"
