// Renders the review section offscreen, light and dark, to PNG files for review
// (build/ui-screenshots/review/): several revisions with one whose checks failed and a
// long diff, several chosen with the accept question, an empty queue, and a viewer's.

#include <QApplication>
#include <QImage>
#include <QTest>

#include "kit/veltrum_button.h"
#include "kit/veltrum_table.h"
#include "kit/veltrum_theme.h"
#include "state/app_commands.h"
#include "state/navigation.h"
#include "support/table_clicks.h"
#include "support/ui_pictures.h"
#include "ui/review/review_screen.h"
#include "ui/review/review_fixture.h"

using testsupport::clickRow;

namespace {
QList<epg::Revision> demoRevisions()
{
    // The counts 6, 44 and 3 of revision 5000000101 match what demoDiff() builds: that many added,
    // changed and removed programmes. Change one side and the other has to follow, or the table
    // and the detail pane disagree in the picture.
    auto list = makeRevisions({
        {5000000101, "abs-cbn", 4, "feed", {"durations", "max_change"}, 6, 44, 3, 0.375},
        {5000000102, "gma-7", 26, "feed", {}, 14, 2, 0, 0.04},
        {5000000103, "tv5", 75, "drop", {}, 0, 3, 1, 0.125},
        {5000000104, "cnn-ph", 190, "feed", {"min_ahead"}, 0, 0, 9, 0},
    });
    // Index 2 is the third check, so makeRevisions() has to give the revision at least three:
    // protobuf does not allow an index past the end.
    list[0].mutable_checks(2)->set_detail("2 programmes last over 12 hours (Morning Rush, Noontime Variety)");
    return list;
}

// cnn-ph, the channel of revision 5000000104, has no entry here, so one row of the queue belongs
// to a channel without a known name.
QList<epg::ChannelHealth> demoChannels()
{
    QList<epg::ChannelHealth> out;
    for (const auto& [id, name] :
         {std::pair{"abs-cbn", "Kapamilya Channel"}, std::pair{"gma-7", "GMA Network"}, std::pair{"tv5", "TV5"}}) {
        epg::ChannelHealth c;
        c.set_id(id);
        c.set_name(name);
        out << c;
    }
    return out;
}

epg::RevisionDiff demoDiff()
{
    const char* titles[] = {"Umagang Kay Ganda", "TV Patrol", "It's Showtime", "Balitang Amianan",
                            "FPJ's Batang Quiapo"};
    epg::RevisionDiff diff;
    for (int i = 0; i < 6; ++i)
        *diff.add_added() = makeProgramme(titles[i % 5], 6 + i);
    for (int i = 0; i < 44; ++i) {
        epg::EventChange* change = diff.add_changed();
        *change->mutable_before() = makeProgramme(titles[i % 5], i % 24);
        // Every third programme passes 90 instead of 60, every fourth gains a synopsis and every
        // seventh a new title, so changes appear alone and combined. i = 0 gets all three; i = 7
        // gets only the title, from "It's Showtime" to "Balitang Amianan (Replay)".
        epg::Event after = makeProgramme(titles[i % 5], i % 24, i % 3 ? 60 : 90);
        if (i % 4 == 0)
            (*after.mutable_synopsis())["en"] = "New synopsis";
        if (i % 7 == 0)
            (*after.mutable_title())["en"] = std::string(titles[(i + 1) % 5]) + " (Replay)";
        *change->mutable_after() = after;
    }
    for (int i = 0; i < 3; ++i)
        *diff.add_removed() = makeProgramme("Teleshopping", 1 + i, 30);
    return diff;
}
}  // namespace

class TestReviewPictures : public QObject {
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
        VeltrumTheme::instance()->setForcedBrightness(dark ? VeltrumBrightness::dark : VeltrumBrightness::light);
        const QString suffix = dark ? QStringLiteral("-dark") : QStringLiteral("-light");
        const QString area = QStringLiteral("review");
        QStringList saved;
        // Each pass builds its own stores and screen. The first gives four pictures and the
        // read-only one a single picture, so each theme yields five.
        for (bool canChange : {true, false}) {
            ReviewFixture f(demoRevisions());
            f.channels = demoChannels();
            f.diffs.insert(5000000101, demoDiff());
            f.load();
            Navigation navigation;
            AppCommands commands;
            // The fixed clock keeps anything reckoned from the current time the same from run to
            // run.
            ReviewScreen screen(&f.store, &f.channelsStore, &navigation, &commands, canChange, [] { return fixedNow; });
            screen.resize(1320, 820);
            screen.show();
            QVERIFY(QTest::qWaitForWindowExposed(&screen));
            clickRow(screen.findChild<VeltrumTable*>(u"table"_qs), QStringLiteral("5000000101"));
            // Turns the event loop for a moment, so that the diff asked for by the click can
            // arrive before the picture is taken.
            QTest::qWait(50);
            if (!canChange) {
                saved << testsupport::saveUiPicture(&screen, area, QStringLiteral("review-read-only") + suffix);
                continue;
            }
            saved << testsupport::saveUiPicture(&screen, area, QStringLiteral("review-failed-checks") + suffix);
            // Ctrl adds to the choice. Of the three then chosen, 5000000101 and 5000000104 have
            // failed checks, which makes Accept ask instead of deciding at once.
            clickRow(screen.findChild<VeltrumTable*>(u"table"_qs), QStringLiteral("5000000103"), Qt::ControlModifier);
            clickRow(screen.findChild<VeltrumTable*>(u"table"_qs), QStringLiteral("5000000104"), Qt::ControlModifier);
            QTest::mouseClick(screen.findChild<VeltrumButton*>(u"accept"_qs), Qt::LeftButton);
            saved << testsupport::saveUiPicture(&screen, area, QStringLiteral("review-accept-question") + suffix);
            QTest::mouseClick(screen.findChild<VeltrumButton*>(u"reject"_qs), Qt::LeftButton);
            saved << testsupport::saveUiPicture(&screen, area, QStringLiteral("review-reject-row") + suffix);

            f.revisions = {};
            run(f.store.reload(true));
            saved << testsupport::saveUiPicture(&screen, area, QStringLiteral("review-empty") + suffix);
        }
        // Checked only after every picture is written, so one bad picture does not keep the later
        // ones from being saved. The image is read back from its file, so the check covers what is
        // on disk.
        for (const QString& path : saved) {
            QVERIFY2(!path.isEmpty(), "a picture could not be saved");
            QVERIFY2(testsupport::showsText(QImage(path), 12), qPrintable(path));
        }
        // The theme instance is shared by the whole process, so a forced brightness would outlast
        // this test.
        VeltrumTheme::instance()->setForcedBrightness(std::nullopt);
    }
};

// The test class is declared in a .cpp file, so its moc output has to be included below for the
// slots to be found.
QTEST_MAIN(TestReviewPictures)
#include "test_review_pictures.moc"
