#include <QApplication>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <functional>

#include "ui/timeline/day_column.h"
#include "ui/timeline/timeline_grid.h"
#include "ui/timeline/timeline_header.h"
#include "ui/timeline/timeline_fixture.h"

using namespace timelinefixture;

namespace {
std::unique_ptr<TimelineGrid> weekGrid(const QDateTime& monday, const QDateTime& now, QSize size = {1000, 640})
{
    auto grid = std::make_unique<TimelineGrid>(monday, 7, now);
    grid->setContent(events(), gaps(), now, QString());
    grid->resize(size);
    grid->show();
    QTest::qWait(0);
    return grid;
}

QStringList titlesIn(const DayColumn* column)
{
    QStringList titles;
    for (const DayColumn::Placed& b : column->blocks())
        titles << b.title;
    return titles;
}

// The middle of a column at `y`, in the column's coordinates.
QPoint inColumn(const DayColumn* column, int y)
{
    return QPoint(column->width() / 2, y);
}
}  // namespace

class TestTimelineGrid : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QVERIFY(fontsRender()); }
    void blocksPerDay();
    void clicks();
    void viewOnlyClicks();
    void headerMarksToday();
    void opensAnHourBeforeNow();
    void repaintsOnlyWhatChanged();
    void repaintsInFullLikeANewGrid();
    void overlappingLayersReadTheSameInAnyOrder();
    void screenshots();
};

void TestTimelineGrid::blocksPerDay()
{
    auto grid = weekGrid(at("2026-11-16 00:00"), now());
    const DayColumn* wed = grid->column(2);
    const DayColumn* thu = grid->column(3);
    QCOMPARE(titlesIn(grid->column(0)), QStringList());
    QCOMPARE(titlesIn(grid->column(1)), QStringList{QStringLiteral("Talk Show")});
    QCOMPARE(titlesIn(wed),
             (QStringList{"Morning News", "Cartoon Hour", "Station ID", "Special Report", "Late Movie"}));
    QCOMPARE(titlesIn(thu), (QStringList{"Basketball Live", "Late Movie"}));  // the feed first, under

    // Across midnight: to the bottom of Wednesday and from the top of Thursday, both with
    // the real times.
    const DayColumn::Placed& lateWed = wed->blocks().at(4);
    const DayColumn::Placed& lateThu = thu->blocks().at(1);
    QCOMPARE(lateWed.top + lateWed.height + 1, 1008.0);
    QCOMPARE(lateThu.top, 0.0);
    QCOMPARE(lateWed.times, QStringLiteral("23:00 - 01:00"));
    QCOMPARE(lateThu.times, QStringLiteral("23:00 - 01:00"));
    // The 5-minute programme: 15 px and no time line.
    QCOMPARE(wed->blocks().at(2).height, 15.0);
    QVERIFY(!wed->blocks().at(2).showsTimes);

    QCOMPARE(grid->column(1)->gapBands().size(), 1);
    QCOMPARE(wed->gapBands().size(), 1);
    QVERIFY(wed->nowY().has_value());
    QVERIFY(!thu->nowY().has_value());

    // The focused programme is marked in every column that shows it.
    grid->setContent(events(), gaps(), now(), QStringLiteral("hand-2"));
    QVERIFY(wed->blocks().at(4).focused && thu->blocks().at(1).focused);
    QVERIFY(!wed->blocks().at(3).focused);
}

void TestTimelineGrid::clicks()
{
    auto grid = weekGrid(at("2026-11-16 00:00"), now());
    QStringList opened;
    QList<QDateTime> created;
    grid->setOnOpenEvent([&](const epg::Event& e) { opened << QString::fromStdString(e.id()); });
    grid->setOnCreateAt([&](QDateTime t) { created << t; });

    DayColumn* monday = grid->column(0);
    QTest::mouseClick(monday, Qt::LeftButton, {}, inColumn(monday, 84));
    QCOMPARE(created, QList<QDateTime>{at("2026-11-16 02:00")});

    // A block takes its click; the column under it creates nothing.
    DayColumn* wed = grid->column(2);
    QTest::mouseClick(wed, Qt::LeftButton, {}, inColumn(wed, int(10.5 * 42)));
    QCOMPARE(opened, QStringList{QStringLiteral("hand-1")});
    QCOMPARE(created.size(), 1);
    // Where blocks overlap, the later one is on top and takes the click.
    QTest::mouseClick(wed, Qt::LeftButton, {}, inColumn(wed, 9 * 42 + 5));
    QCOMPARE(opened.last(), QStringLiteral("csv-1"));

    // Day view, 60 px per hour.
    TimelineGrid day(at("2026-11-18 00:00"), 1, now());
    day.setContent({}, {}, now(), QString());
    day.setOnCreateAt([&](QDateTime t) { created << t; });
    day.resize(600, 500);
    day.show();
    QTest::qWait(0);
    QTest::mouseClick(day.column(0), Qt::LeftButton, {}, inColumn(day.column(0), 75));
    QCOMPARE(created.last(), at("2026-11-18 01:15"));
}

void TestTimelineGrid::viewOnlyClicks()
{
    auto grid = weekGrid(at("2026-11-16 00:00"), now());
    QStringList opened;
    grid->setOnOpenEvent([&](const epg::Event& e) { opened << QString::fromStdString(e.id()); });
    QTest::mouseClick(grid->column(0), Qt::LeftButton, {}, inColumn(grid->column(0), 84));
    QVERIFY(opened.isEmpty());
    QTest::mouseClick(grid->column(2), Qt::LeftButton, {}, inColumn(grid->column(2), int(6.5 * 42)));
    QCOMPARE(opened, QStringList{QStringLiteral("feed-1")});
}

void TestTimelineGrid::headerMarksToday()
{
    auto thisWeek = weekGrid(at("2026-11-16 00:00"), now());
    QCOMPARE(thisWeek->header()->todayColumn(), 2);
    QCOMPARE(thisWeek->header()->dayText(2), QStringLiteral("Wed 18 Nov"));
    auto nextWeek = weekGrid(at("2026-11-23 00:00"), now());
    QCOMPARE(nextWeek->header()->todayColumn(), -1);
}

void TestTimelineGrid::opensAnHourBeforeNow()
{
    auto morning = weekGrid(at("2026-11-16 00:00"), now());
    QCOMPARE(morning->scrollArea()->verticalScrollBar()->value(), 9 * 42);
    auto late = weekGrid(at("2026-11-16 00:00"), at("2026-11-18 23:30"));
    const QScrollBar* bar = late->scrollArea()->verticalScrollBar();
    // 22 × 42 is past the end of a 1008 px column in a tall window: it stops at the end.
    QCOMPARE(bar->value(), std::min(22 * 42, bar->maximum()));
    auto early = weekGrid(at("2026-11-16 00:00"), at("2026-11-18 00:30"));
    QCOMPARE(early->scrollArea()->verticalScrollBar()->value(), 0);
}

// The columns keep their pixels and repaint only what looks different; what shows after
// a change must still be exactly what a new grid paints for the same content.
void TestTimelineGrid::repaintsOnlyWhatChanged()
{
    struct Case {
        const char* what;
        std::function<void(QList<epg::Event>&, QList<epg::Gap>&, QDateTime&, QString&)> change;
        QList<int> columns;  // the columns that repaint
    };
    const QList<Case> cases{
        {"a title", [](auto& e, auto&, auto&, auto&) { (*e[5].mutable_title())["en"] = "Talk Show Special"; }, {1}},
        {"a lock", [](auto& e, auto&, auto&, auto&) { e[0].set_locked(true); }, {2}},
        {"the focus across midnight", [](auto&, auto&, auto&, auto& focus) { focus = "hand-2"; }, {2, 3}},
        {"a gap", [](auto&, auto& g, auto&, auto&) { g.removeLast(); }, {1}},
        {"the now line", [](auto&, auto&, auto& now, auto&) { now = now.addSecs(3600); }, {2}},
        {"nothing but a version", [](auto& e, auto&, auto&, auto&) { e[3].set_version(4); }, {}},
    };
    for (const Case& c : cases) {
        auto grid = weekGrid(at("2026-11-16 00:00"), now());
        grid->grab();  // every column has its pixels now
        QList<epg::Event> e = events();
        QList<epg::Gap> g = gaps();
        QDateTime t = now();
        QString focus;
        c.change(e, g, t, focus);
        grid->setContent(e, g, t, focus);
        QList<int> repainted;
        for (int i = 0; i < 7; ++i)
            if (!grid->column(i)->lastChange().isEmpty())
                repainted << i;
        QVERIFY2(repainted == c.columns, c.what);
        // A strip around what changed, not the whole column.
        for (int i : repainted)
            QVERIFY2(grid->column(i)->lastChange().boundingRect().height() < 300, c.what);

        auto fresh = weekGrid(at("2026-11-16 00:00"), t);
        fresh->setContent(e, g, t, focus);
        for (int i = 0; i < 7; ++i)
            QVERIFY2(grid->column(i)->grab().toImage() == fresh->column(i)->grab().toImage(), c.what);
    }
    // The events handed out on a click are the new ones, even where nothing repainted.
    auto grid = weekGrid(at("2026-11-16 00:00"), now());
    QList<epg::Event> e = events();
    e[3].set_version(4);
    grid->setContent(e, gaps(), now(), QString());
    const DayColumn* wed = grid->column(2);
    QCOMPARE(wed->eventOf(wed->blocks().at(3)).version(), 4);
}

// A switch of light and dark, or a new width, makes every column paint all its blocks
// again from what it kept; what shows must be what a new grid of that look and size paints.
void TestTimelineGrid::repaintsInFullLikeANewGrid()
{
    struct Case {
        const char* what;
        VeltrumBrightness brightness;
        QSize size;
    };
    const Case cases[] = {
        {"dark", VeltrumBrightness::dark, {1000, 640}},
        {"narrower", VeltrumBrightness::light, {760, 640}},
        {"wider, dark", VeltrumBrightness::dark, {1300, 640}},
    };
    for (const Case& c : cases) {
        VeltrumTheme::instance()->setForcedBrightness(VeltrumBrightness::light);
        auto grid = weekGrid(at("2026-11-16 00:00"), now());
        grid->grab();
        VeltrumTheme::instance()->setForcedBrightness(c.brightness);
        grid->resize(c.size);
        QTest::qWait(0);
        auto fresh = weekGrid(at("2026-11-16 00:00"), now(), c.size);
        for (int i = 0; i < 7; ++i) {
            QCOMPARE(grid->column(i)->width(), fresh->column(i)->width());
            QVERIFY2(grid->column(i)->grab().toImage() == fresh->column(i)->grab().toImage(), c.what);
        }
    }
    VeltrumTheme::instance()->setForcedBrightness(std::nullopt);
}

// A hand edit over part of a feed programme: what airs is what reads, whatever order the
// server lists the two in. The feed shows only where it is not covered: with its title
// where there is room, as a slim marker where there is not, not at all when covered whole.
void TestTimelineGrid::overlappingLayersReadTheSameInAnyOrder()
{
    struct Case {
        const char* what;
        const char* handFrom;
        const char* handTo;
        QStringList titles;  // in paint order; "" for a slim marker
        QList<qreal> tops;
    };
    const Case cases[] = {
        {"the first half shows", "2026-11-18 10:30", "2026-11-18 11:00", {"Feed Hour", "Hand Edit"}, {600, 630}},
        {"both ends show",
         "2026-11-18 10:20",
         "2026-11-18 10:40",
         {"Feed Hour", "Feed Hour", "Hand Edit"},
         {600, 640, 620}},
        {"a sliver is a marker", "2026-11-18 10:10", "2026-11-18 11:00", {"", "Hand Edit"}, {600, 610}},
        {"covered whole", "2026-11-18 09:00", "2026-11-18 12:00", {"Hand Edit"}, {540}},
    };
    for (const Case& c : cases) {
        const epg::Event feed =
            timelinefixture::event("feed-9", epg::LAYER_FEED, "2026-11-18 10:00", "2026-11-18 11:00", "Feed Hour");
        const epg::Event hand =
            timelinefixture::event("hand-9", epg::LAYER_OVERRIDE, c.handFrom, c.handTo, "Hand Edit");
        QImage pictures[2];
        for (int order = 0; order < 2; ++order) {
            TimelineGrid day(at("2026-11-18 00:00"), 1, now());
            day.setContent(order == 0 ? QList<epg::Event>{feed, hand} : QList<epg::Event>{hand, feed}, {}, now(),
                           QString());
            day.resize(600, 640);
            day.show();
            QTest::qWait(0);
            DayColumn* column = day.column(0);
            QStringList titles;
            QList<qreal> tops;
            for (const DayColumn::Placed& b : column->blocks()) {
                titles << (b.slim ? QString() : b.title);
                tops << b.top;
            }
            QVERIFY2(titles == c.titles, c.what);
            QVERIFY2(tops == c.tops, c.what);
            // The programme that airs takes the click where it airs.
            const int handBlock = int(column->blocks().size()) - 1;
            QCOMPARE(column->blockAt(column->blockRect(handBlock).center()), handBlock);
            pictures[order] = column->grab().toImage();
        }
        QVERIFY2(pictures[0] == pictures[1], c.what);
    }
    TimelineGrid day(at("2026-11-18 00:00"), 1, now());
    day.setContent(
        {timelinefixture::event("hand-9", epg::LAYER_OVERRIDE, "2026-11-18 10:30", "2026-11-18 11:00", "Hand Edit"),
         timelinefixture::event("feed-9", epg::LAYER_FEED, "2026-11-18 10:00", "2026-11-18 11:00", "Feed Hour")},
        {}, now(), QString());
    day.resize(600, 640);
    day.show();
    QTest::qWait(0);
    day.scrollArea()->verticalScrollBar()->setValue(9 * 60);
    QVERIFY(save(&day, QStringLiteral("grid-overlap")));
}

void TestTimelineGrid::screenshots()
{
    for (const auto brightness : {VeltrumBrightness::light, VeltrumBrightness::dark}) {
        VeltrumTheme::instance()->setForcedBrightness(brightness);
        const QString suffix =
            brightness == VeltrumBrightness::light ? QStringLiteral("light") : QStringLiteral("dark");
        auto week = weekGrid(at("2026-11-16 00:00"), now());
        QVERIFY(save(week.get(), QStringLiteral("grid-week-") + suffix));
        TimelineGrid day(at("2026-11-18 00:00"), 1, now());
        day.setContent(events(), gaps(), now(), QStringLiteral("weekly-1"));
        day.resize(700, 640);
        day.show();
        QTest::qWait(0);
        QVERIFY(save(&day, QStringLiteral("grid-day-") + suffix));
    }
    VeltrumTheme::instance()->setForcedBrightness(std::nullopt);
}

QTEST_MAIN(TestTimelineGrid)
#include "test_timeline_grid.moc"
