/*
 * Checks the arithmetic that turns Manila times into pixels of a timeline column, and clicked
 * pixels back into times. The cases sit around Wednesday 18 November 2026, either in a one-day
 * view at 60 px per hour or in the week from Monday the 16th at 42 px per hour. Functions ending
 * in _data fill a table, and Qt Test runs the function of the same name once per row. No state is
 * shared between the tests, so their order does not matter.
 */
#include <QTest>

#include "ui/timeline/timeline_geometry.h"
#include "util/manila.h"

namespace {
QDateTime at(const char* manilaText)
{
    // The parsed result is dereferenced unchecked, so callers have to pass a well-formed date and
    // time.
    return *manila::parseManilaDateTime(QString::fromLatin1(manilaText));
}
}  // namespace

class TestTimelineGeometry : public QObject {
    Q_OBJECT
private slots:
    void hourHeights();
    void clickSlots_data();
    void clickSlots();
    void blocks_data();
    void blocks();
    void crossingMidnightInWeek();
    void gaps();
    void nowLine();
    void initialScroll_data();
    void initialScroll();
    void todayColumn();
};

void TestTimelineGeometry::hourHeights()
{
    const QDateTime monday = at("2026-11-16 00:00");
    QCOMPARE(TimelineGeometry(monday, 1).hourHeight(), 60.0);
    QCOMPARE(TimelineGeometry(monday, 1).columnHeight(), 1440.0);
    QCOMPARE(TimelineGeometry(monday, 7).hourHeight(), 42.0);
    QCOMPARE(TimelineGeometry(monday, 7).columnHeight(), 1008.0);
    QCOMPARE(TimelineGeometry(monday, 7).dayStart(2), at("2026-11-18 00:00"));
    QCOMPARE(TimelineGeometry::hourLabel(1), QStringLiteral("01:00"));
    QCOMPARE(TimelineGeometry::hourLabel(23), QStringLiteral("23:00"));
}

void TestTimelineGeometry::clickSlots_data()
{
    QTest::addColumn<int>("days");
    QTest::addColumn<qreal>("y");
    QTest::addColumn<QString>("expected");
    // A slot is 15 minutes and a click rounds down to its start. 75 px at 60 px per hour is 1.25
    // h, so 01:15; 84 px at 42 px per hour is 2 h. 14.9 px falls short of the 15 px edge and stays
    // at 00:00.
    QTest::newRow("day view, 75 px") << 1 << 75.0 << "2026-11-18 01:15";
    QTest::newRow("week view, 84 px") << 7 << 84.0 << "2026-11-18 02:00";
    QTest::newRow("top") << 1 << 0.0 << "2026-11-18 00:00";
    QTest::newRow("just above a slot edge") << 1 << 14.9 << "2026-11-18 00:00";
    QTest::newRow("last slot") << 1 << 1439.0 << "2026-11-18 23:45";
    // 1500 px would be 25 h; the result is held to the last slot, so the click does not spill into
    // the 19th.
    QTest::newRow("below the column stays in the day") << 1 << 1500.0 << "2026-11-18 23:45";
}

void TestTimelineGeometry::clickSlots()
{
    QFETCH(int, days);
    QFETCH(qreal, y);
    QFETCH(QString, expected);
    const TimelineGeometry g(at("2026-11-18 00:00"), days);
    QCOMPARE(manila::fmtDateTime(g.slotAt(at("2026-11-18 00:00"), y)), expected);
}

void TestTimelineGeometry::blocks_data()
{
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("end");
    QTest::addColumn<qreal>("top");
    QTest::addColumn<qreal>("height");
    QTest::addColumn<bool>("showsTimes");
    // Day view, 60 px per hour: a minute is one pixel.
    QTest::newRow("one hour") << "2026-11-18 06:00"
                              << "2026-11-18 07:00" << 360.0 << 59.0 << true;
    // Blocks give up 1 px of height as spacing: 60 minutes draw 59 px. Five minutes would leave 4
    // px, so the 16 px minimum applies first and the spacing comes off after it, giving 15.
    QTest::newRow("five minutes: 16 px less the gap, no times") << "2026-11-18 06:00"
                                                                << "2026-11-18 06:05" << 360.0 << 15.0 << false;
    QTest::newRow("35 minutes shows the times") << "2026-11-18 06:00"
                                                << "2026-11-18 06:35" << 360.0 << 34.0 << true;
    QTest::newRow("34 minutes does not") << "2026-11-18 06:00"
                                         << "2026-11-18 06:34" << 360.0 << 33.0 << false;
    // The span is clipped to the day before it is measured: 22:00 to 01:00 leaves one hour from
    // the top, hence 0 and 59.
    QTest::newRow("started the day before") << "2026-11-17 22:00"
                                            << "2026-11-18 01:00" << 0.0 << 59.0 << true;
    QTest::newRow("runs past midnight") << "2026-11-18 23:00"
                                        << "2026-11-19 02:00" << 1380.0 << 59.0 << true;
    // Half a minute is half a pixel: the top is 0.5 and the height 59.5 - 1 = 58.5, so nothing may
    // be rounded to whole minutes.
    QTest::newRow("seconds count") << "2026-11-18 00:00:30"
                                   << "2026-11-18 01:00" << 0.5 << 58.5 << true;
}

void TestTimelineGeometry::blocks()
{
    QFETCH(QString, start);
    QFETCH(QString, end);
    QFETCH(qreal, top);
    QFETCH(qreal, height);
    QFETCH(bool, showsTimes);
    const QDateTime day = at("2026-11-18 00:00");
    const auto b =
        TimelineGeometry(day, 1).block(day, *manila::parseManilaDateTime(start), *manila::parseManilaDateTime(end));
    QVERIFY(b);
    QCOMPARE(b->top, top);
    QCOMPARE(b->height, height);
    QCOMPARE(b->showsTimes, showsTimes);
}

void TestTimelineGeometry::crossingMidnightInWeek()
{
    const TimelineGeometry g(at("2026-11-16 00:00"), 7);
    const QDateTime start = at("2026-11-18 23:00");
    const QDateTime end = at("2026-11-19 01:00");
    QVERIFY(!g.block(g.dayStart(1), start, end));
    const auto first = g.block(g.dayStart(2), start, end);
    const auto second = g.block(g.dayStart(3), start, end);
    QVERIFY(!g.block(g.dayStart(4), start, end));
    QVERIFY(first && second);
    QCOMPARE(first->top, 23 * 42.0);
    // 23 h at 42 px is 966, the clipped hour draws 41 px, and the 1 px of spacing brings it to
    // 1008, the full column.
    QCOMPARE(first->top + first->height + 1, g.columnHeight());
    QCOMPARE(second->top, 0.0);
    QCOMPARE(second->height, 41.0);
    QVERIFY(first->showsTimes && second->showsTimes);
    // Touching midnight is not overlapping it.
    QVERIFY(!g.block(g.dayStart(3), at("2026-11-18 22:00"), at("2026-11-19 00:00")));
}

void TestTimelineGeometry::gaps()
{
    const QDateTime day = at("2026-11-18 00:00");
    const TimelineGeometry g(day, 1);
    // One minute would be 1 px, but gaps have a floor of 2 px. Unlike blocks they lose no pixel to
    // spacing, so the clipped one fills all 1440.
    const auto tiny = g.gap(day, at("2026-11-18 10:00"), at("2026-11-18 10:01"));
    QVERIFY(tiny);
    QCOMPARE(tiny->height, 2.0);
    const auto clipped = g.gap(day, at("2026-11-17 20:00"), at("2026-11-19 04:00"));
    QVERIFY(clipped);
    QCOMPARE(clipped->top, 0.0);
    QCOMPARE(clipped->height, 1440.0);
    QVERIFY(!g.gap(day, at("2026-11-19 00:00"), at("2026-11-19 04:00")));
}

void TestTimelineGeometry::nowLine()
{
    const QDateTime day = at("2026-11-18 00:00");
    const TimelineGeometry g(day, 1);
    QCOMPARE(g.nowY(day, at("2026-11-18 12:30")), std::optional<qreal>(750));
    // Midnight at either end gives no line: the start of the day is excluded, and so is the start
    // of the next.
    QVERIFY(!g.nowY(day, day));
    QVERIFY(!g.nowY(day, at("2026-11-19 00:00")));
    QVERIFY(!g.nowY(day, at("2026-11-17 12:00")));
}

void TestTimelineGeometry::initialScroll_data()
{
    QTest::addColumn<int>("days");
    QTest::addColumn<QString>("now");
    QTest::addColumn<int>("scroll");
    QTest::newRow("00:30 opens at the top") << 1 << "2026-11-18 00:30" << 0;
    QTest::newRow("01:59 still the top") << 1 << "2026-11-18 01:59" << 0;
    // The view opens at the whole hour before the current one: 09:10 becomes 8 h, times 60 or 42
    // px. Hours 0 and 1 both give 0.
    QTest::newRow("09:10, day") << 1 << "2026-11-18 09:10" << 8 * 60;
    QTest::newRow("09:10, week") << 7 << "2026-11-18 09:10" << 8 * 42;
    QTest::newRow("23:30 opens at 22 h") << 7 << "2026-11-18 23:30" << 22 * 42;
}

void TestTimelineGeometry::initialScroll()
{
    QFETCH(int, days);
    QFETCH(QString, now);
    QFETCH(int, scroll);
    const TimelineGeometry g(at("2026-11-16 00:00"), days);
    QCOMPARE(g.initialScroll(*manila::parseManilaDateTime(now)), scroll);
}

void TestTimelineGeometry::todayColumn()
{
    const TimelineGeometry week(at("2026-11-16 00:00"), 7);
    QCOMPARE(week.columnOf(at("2026-11-18 14:52")), 2);
    QCOMPARE(week.columnOf(at("2026-11-16 00:00")), 0);
    QCOMPARE(week.columnOf(at("2026-11-22 23:59")), 6);
    // The range is half open: 23:59 on the 22nd is still column 6, the midnight after it is
    // outside.
    QCOMPARE(week.columnOf(at("2026-11-23 00:00")), -1);
    QCOMPARE(week.columnOf(at("2026-11-15 23:59")), -1);
}

QTEST_GUILESS_MAIN(TestTimelineGeometry)
#include "test_timeline_geometry.moc"
