// The diff view of one revision: its header from the revision, its checks, and the
// sections of a loaded diff with their lines, over a store fed by the fake API.

#include <QApplication>
#include <QTest>

#include "kit/veltrum_button.h"
#include "kit/veltrum_icon.h"
#include "kit/veltrum_label.h"
#include "kit/veltrum_theme.h"
#include "ui/review/diff_section.h"
#include "ui/review/diff_view.h"
#include "ui/review/programme_lines.h"
#include "ui/widgets/color_tag.h"
#include "ui/review/review_fixture.h"
#include "util/labels.h"

// Checks how one revision and its diff are shown, from the header texts down to the single lines.
// Each test builds a View, which loads the stores from the fake API, opens the widget and waits
// until it has asked for the diff. A diff passed in is answered at once; without one the request
// stays open, so a test can look at the loading state or fail the call. The declaration below lets
// an epg::Event be a column in a table of test data.
Q_DECLARE_METATYPE(epg::Event)

namespace {
// A shown view over a store that answers the diff of `revision` with `diff` (or leaves it
// waiting when there is none).
struct View {
    // Declared before the view so that it is destroyed after it: the view holds a pointer to the
    // store in here.
    ReviewFixture fixture;
    std::unique_ptr<DiffView> view;

    explicit View(const epg::Revision& revision, std::optional<epg::RevisionDiff> diff = std::nullopt)
        : fixture({revision})
    {
        // The diff has to be stored before the view exists, because the fixture looks it up when
        // the request arrives and doesn't answer a missing one later.
        if (diff)
            fixture.diffs.insert(revision.id(), *diff);
        fixture.load();
        view = std::make_unique<DiffView>(revision, QStringLiteral("Alpha"), &fixture.store);
        view->resize(520, 700);
        view->show();
        QTest::qWaitForWindowExposed(view.get());
        // Returns once the request has gone out, so next("getDiff") in a test finds it waiting.
        turnUntil([this] { return fixture.api.count("getDiff") == 1; });
    }
    bool shows(QWidget* w) const { return w->isVisibleTo(view.get()); }
    // Collects each label under the checks, details of failures included. Three checks with one
    // failure that has a detail therefore give four texts.
    QStringList checkTexts() const
    {
        QStringList out;
        for (auto* label : view->findChild<QWidget*>(u"checks"_qs)->findChildren<VeltrumLabel*>())
            out << label->text();
        return out;
    }
};

epg::RevisionDiff diffOf(int added, QList<epg::EventChange> changed = {}, int removed = 0)
{
    epg::RevisionDiff diff;
    // The hour wraps after 23 to stay a valid time, so "New 24" starts at 00:00 again. The titles
    // stay distinct through their number.
    for (int i = 0; i < added; ++i)
        *diff.add_added() = makeProgramme(qPrintable(QStringLiteral("New %1").arg(i)), i % 24);
    for (const auto& change : changed)
        *diff.add_changed() = change;
    for (int i = 0; i < removed; ++i)
        *diff.add_removed() = makeProgramme("Gone", 20);
    return diff;
}
}  // namespace

class TestDiffView : public QObject {
    Q_OBJECT

private slots:
    void header_data()
    {
        QTest::addColumn<QString>("origin");
        QTest::addColumn<double>("fraction");
        QTest::addColumn<bool>("created");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("summary");
        // 0.125 is exactly 12.5%, which rounds up to 13. The count is 40 + 2 - 0 = 42. The time is
        // ten minutes before 06:00 UTC, so 05:50, shown as 13:50 in Manila.
        QTest::newRow("feed, a half rounds up")
            << "feed" << 0.125 << true << QStringLiteral("Revision 7, from the feed, 2026-11-18 13:50")
            << QStringLiteral("42 programmes: 2 added, 1 changed, 0 removed. 13% of the next 24 hours changed.");
        QTest::newRow("page, nothing changed in the day")
            << "drop" << 0.0 << true << QStringLiteral("Revision 7, from a page, 2026-11-18 13:50")
            << QStringLiteral("42 programmes: 2 added, 1 changed, 0 removed. 0% of the next 24 hours changed.");
        // An empty origin reads as the feed, and without a creation time the caption ends before
        // the comma.
        QTest::newRow("no origin, no time, all of it")
            << "" << 1.0 << false << QStringLiteral("Revision 7, from the feed")
            << QStringLiteral("42 programmes: 2 added, 1 changed, 0 removed. 100% of the next 24 hours changed.");
        QTest::newRow("just under a half rounds down")
            << "feed" << 0.0149 << true << QStringLiteral("Revision 7, from the feed, 2026-11-18 13:50")
            << QStringLiteral("42 programmes: 2 added, 1 changed, 0 removed. 1% of the next 24 hours changed.");
    }
    void header()
    {
        QFETCH(QString, origin);
        QFETCH(double, fraction);
        QFETCH(bool, created);
        QFETCH(QString, caption);
        QFETCH(QString, summary);
        epg::Revision r = makeRevision({7, "ch1", 10, "", {}, 2, 1, 0, fraction});
        r.set_origin(origin.toStdString());
        if (!created)
            r.clear_created_at();
        // No diff is given, so the header texts must come from the revision alone while the
        // request is still open.
        View v(r);
        QCOMPARE(v.view->findChild<VeltrumLabel*>(u"title"_qs)->text(), QStringLiteral("Alpha"));
        QCOMPARE(v.view->findChild<VeltrumLabel*>(u"caption"_qs)->text(), caption);
        QCOMPARE(v.view->findChild<VeltrumLabel*>(u"summary"_qs)->text(), summary);
        QVERIFY(!v.shows(v.view->findChild<VeltrumLabel*>(u"note"_qs)));
    }

    // Uses a revision with one failed check and a note, then fails its diff. The header must
    // survive the failure, with the error taking the place of the loading sign.
    void checksNoteAndLoadingState()
    {
        epg::Revision r = makeRevision({7, "ch1", 10, "feed", {"durations"}});
        r.set_reason("Kept for the morning shift");
        View v(r);
        QCOMPARE(v.checkTexts(), (QStringList{"At least 24 hours ahead", "No programmes overlap",
                                              "Some programmes last under 1 minute or over 12 hours.",
                                              "3 programmes are shorter than a minute"}));
        const auto icons = v.view->findChild<QWidget*>(u"checks"_qs)->findChildren<VeltrumIcon*>();
        // One icon for each check: the failure's detail line has a text but no icon, hence three
        // here against four texts.
        QCOMPARE(icons.size(), 3);
        QCOMPARE(icons[0]->icon(), VeltrumIconRole::checkmark);
        QCOMPARE(icons[2]->icon(), VeltrumIconRole::warning);
        QVERIFY(v.shows(v.view->findChild<VeltrumLabel*>(u"note"_qs)));
        QCOMPARE(v.view->findChild<VeltrumLabel*>(u"note"_qs)->text(),
                 QStringLiteral("Note: Kept for the morning shift"));

        // Waiting for the diff; then a failure shows only its banner.
        QVERIFY(v.shows(v.view->findChild<QWidget*>(u"loading"_qs)));
        QVERIFY(!v.shows(v.view->findChild<VeltrumBanner*>(u"diffError"_qs)));
        v.fixture.api.next("getDiff")->fail(StatusCode::notFound, QStringLiteral("Revision 7 does not exist."));
        QVERIFY(!v.shows(v.view->findChild<QWidget*>(u"loading"_qs)));
        QVERIFY(v.shows(v.view->findChild<VeltrumBanner*>(u"diffError"_qs)));
        QCOMPARE(bannerText(v.view->findChild<VeltrumBanner*>(u"diffError"_qs)),
                 QStringLiteral("Revision 7 does not exist."));
        // The sections exist even though no diff has arrived, so they can be asked for here and
        // must be hidden.
        for (DiffSection* section : {v.view->added(), v.view->changed(), v.view->removed()})
            QVERIFY(!v.shows(section));
        QCOMPARE(v.checkTexts().size(), 4);  // the header stays
    }

    void onlyNonEmptySectionsShow()
    {
        View v(makeRevision({7, "ch1", 10, "feed", {}, 3}), diffOf(3));
        QVERIFY(!v.shows(v.view->findChild<QWidget*>(u"loading"_qs)));
        QVERIFY(v.shows(v.view->added()));
        QVERIFY(!v.shows(v.view->changed()));
        QVERIFY(!v.shows(v.view->removed()));
        QCOMPARE(v.view->added()->findChild<ColorTag*>(u"count"_qs)->text(), QStringLiteral("3"));
        QCOMPARE(v.view->added()->findChild<ColorTag*>(u"count"_qs)->colour(), VeltrumTheme::of().success);
        const auto& lines = v.view->added()->findChild<ProgrammeLines*>(u"lines"_qs)->lines();
        QCOMPARE(lines.size(), 3);
        QCOMPARE(lines[1].sign, QStringLiteral("+"));
        QCOMPARE(lines[1].title, QStringLiteral("New 1"));
        // "New 1" starts at 01:00 in Manila, which is 17:00 UTC on the 17th. Seeing the 18th shows
        // that the line uses Manila time.
        QCOMPARE(lines[1].time, QStringLiteral("2026-11-18 01:00 - 02:00"));
        QVERIFY(!v.shows(v.view->added()->findChild<VeltrumButton*>(u"showAllLines"_qs)));
    }

    void longSectionShowsFortyUntilAskedForAll()
    {
        // 41 is one more than the section shows at first, the smallest number that brings up the
        // button.
        View v(makeRevision({7, "ch1", 10, "feed", {}, 0, 0, 41}), diffOf(0, {}, 41));
        DiffSection* removed = v.view->removed();
        QVERIFY(v.shows(removed));
        QCOMPARE(removed->findChild<ProgrammeLines*>(u"lines"_qs)->lines().size(), 40);
        QCOMPARE(removed->findChild<ProgrammeLines*>(u"lines"_qs)->lines().first().sign, QStringLiteral("-"));
        QVERIFY(v.shows(removed->findChild<VeltrumButton*>(u"showAllLines"_qs)));
        QCOMPARE(removed->findChild<VeltrumButton*>(u"showAllLines"_qs)->label(), QStringLiteral("Show all 41"));
        QTest::mouseClick(removed->findChild<VeltrumButton*>(u"showAllLines"_qs), Qt::LeftButton);
        QCOMPARE(removed->findChild<ProgrammeLines*>(u"lines"_qs)->lines().size(), 41);
        QVERIFY(!v.shows(removed->findChild<VeltrumButton*>(u"showAllLines"_qs)));
        QVERIFY(removed->expanded());
        // The list grows to hold the 41st line.
        QVERIFY(turnUntil([&] {
            // lineRect counts from 0, so 40 is the last line. QRect::bottom() is the last row
            // inside the rectangle, so one is added to get the height.
            return removed->findChild<ProgrammeLines*>(u"lines"_qs)->height()
                   == removed->findChild<ProgrammeLines*>(u"lines"_qs)->lineRect(40).bottom() + 1;
        }));
    }

    void changedLinesDescribeTheChange_data()
    {
        QTest::addColumn<epg::Event>("after");
        QTest::addColumn<QString>("time");
        QTest::addColumn<QString>("description");
        const epg::Event before = makeProgramme("News", 6);
        epg::Event synopsis = before;
        (*synopsis.mutable_synopsis())["en"] = "Headlines and weather";
        // Moving the start by an hour moves the end too, as makeProgramme keeps to 60 minutes.
        // That is why the description below lists start, end and title.
        epg::Event movedAndRetitled = makeProgramme("Late News", 7);
        epg::Event openEnded = before;
        openEnded.clear_end();
        QTest::newRow("synopsis only") << synopsis << QStringLiteral("2026-11-18 06:00 - 07:00")
                                       << QStringLiteral("synopsis changed");
        QTest::newRow("start moved and title changed, in that order")
            << movedAndRetitled << QStringLiteral("2026-11-18 07:00 - 08:00")
            << QStringLiteral("start 2026-11-18 06:00 to 2026-11-18 07:00; end 2026-11-18 07:00 to 2026-11-18 08:00; "
                              "title \"News\" to \"Late News\"");
        // Without an end the line is expected to show no time, and the description stays empty as
        // well.
        QTest::newRow("no end, no time") << openEnded << QString() << QString();
    }
    // The programme before the change must match the one in the data function, because the
    // expected descriptions are worded against it.
    void changedLinesDescribeTheChange()
    {
        QFETCH(epg::Event, after);
        QFETCH(QString, time);
        QFETCH(QString, description);
        epg::EventChange change;
        *change.mutable_before() = makeProgramme("News", 6);
        *change.mutable_after() = after;
        View v(makeRevision({7, "ch1", 10, "feed", {}, 0, 1}), diffOf(0, {change}));
        QVERIFY(v.shows(v.view->changed()));
        QCOMPARE(v.view->changed()->findChild<ColorTag*>(u"count"_qs)->colour(), VeltrumTheme::of().warning);
        // value(0) gives an empty line if the section has none, so the comparisons below fail
        // instead of reading past the end.
        const ProgrammeLine line = v.view->changed()->findChild<ProgrammeLines*>(u"lines"_qs)->lines().value(0);
        QCOMPARE(line.sign, QStringLiteral("~"));
        QCOMPARE(line.title, labels::eventTitle(after.title()));
        QCOMPARE(line.time, time);
        QCOMPARE(line.description, description);
    }

    // Guards the cost of painting a very long list: the number of lines drawn must depend on the
    // view's height and not on the length of the list.
    void paintsOnlyTheLinesInView()
    {
        View v(makeRevision({7, "ch1", 10, "feed", {}, 3000}), diffOf(3000));
        v.view->added()->expand();
        ProgrammeLines* lines = v.view->added()->findChild<ProgrammeLines*>(u"lines"_qs);
        // Over 60000 pixels for 3000 lines means more than 20 pixels a line, and it shows that the
        // list has grown past its first 40.
        QVERIFY(turnUntil([&] { return lines->height() > 3000 * 20; }));
        lines->repaint();
        QVERIFY(lines->paintedLineCount() > 0);
        // The view is 700 pixels high, so at over 20 pixels a line about 35 fit. The limit of 60
        // leaves some room but is far below 3000.
        QVERIFY2(lines->paintedLineCount() < 60, qPrintable(QString::number(lines->paintedLineCount())));
    }
};

QTEST_MAIN(TestDiffView)
#include "test_diff_view.moc"
