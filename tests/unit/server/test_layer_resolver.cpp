// How layers combine into the schedule people see, the gaps left, and channel coverage.
#include <QTest>

#include "guide/coverage.h"
#include "guide/layer_resolver.h"

namespace epg = veltrum::epg::v1;
using tavrel::server::Interval;

namespace {
// Short form of an event for the tables below, filled by position as id, layer, start, end. The
// end is exclusive.
struct E {
    const char* id;
    int layer;
    int64_t start;
    int64_t end;
};
using Events = std::vector<E>;
using Ids = std::vector<std::string>;
using Gaps = std::vector<Interval>;

// Keeps the order of the list, because resolveLayers answers with indexes into the rows it was
// given. The last member is left at its default.
std::vector<tavrel::server::EventRow> build(const Events& list)
{
    std::vector<tavrel::server::EventRow> out;
    for (const E& e : list)
        out.push_back({e.id, e.layer, e.start, e.end, {}});
    return out;
}
}  // namespace

Q_DECLARE_METATYPE(Events)
Q_DECLARE_METATYPE(Ids)
Q_DECLARE_METATYPE(Gaps)

class TestLayerResolver : public QObject {
    Q_OBJECT
private slots:
    void resolve_data();
    void resolve();
    void coverage_data();
    void coverage();
};

// Short names keep the tables readable. They stand in rising order of precedence: weekly hides
// feed, CSV outranks weekly, and an edit covers the layers below it.
constexpr int F = epg::LAYER_FEED, W = epg::LAYER_WEEKLY, C = epg::LAYER_CSV, O = epg::LAYER_OVERRIDE;

// The shown ids are ordered by layer from low to high, then by start, then by id. A programme
// disappears only when higher layers cover its whole length; otherwise it stays whole and is
// listed before what overlaps it.
void TestLayerResolver::resolve_data()
{
    QTest::addColumn<Events>("events");
    QTest::addColumn<Ids>("shown");
    QTest::addColumn<Gaps>("gaps");
    // Window is always [0, 100).
    QTest::newRow("feed only, back to back") << Events{{"b", F, 50, 100}, {"a", F, 0, 50}} << Ids{"a", "b"} << Gaps{};
    QTest::newRow("edit covers a feed programme")
        << Events{{"a", F, 0, 50}, {"b", F, 50, 100}, {"x", O, 50, 100}} << Ids{"a", "x"} << Gaps{};
    QTest::newRow("edit covers half: both, edit last")
        << Events{{"a", F, 0, 50}, {"x", O, 0, 25}} << Ids{"a", "x"} << Gaps{{50, 100}};
    // Cover is judged on the union: 0 to 20 and 20 to 50 leave nothing of a.
    QTest::newRow("two edits together cover one")
        << Events{{"a", F, 0, 50}, {"x", O, 0, 20}, {"y", O, 20, 50}} << Ids{"x", "y"} << Gaps{{50, 100}};
    // The single uncovered unit from 20 to 21 is enough to keep a.
    QTest::newRow("two edits with a hole do not")
        << Events{{"a", F, 0, 50}, {"x", O, 0, 20}, {"y", O, 21, 50}} << Ids{"a", "x", "y"} << Gaps{{50, 100}};
    // w hides f completely, while c takes only 10 to 30 of w, so w stays.
    QTest::newRow("csv over weekly over feed")
        << Events{{"f", F, 0, 40}, {"w", W, 0, 40}, {"c", C, 10, 30}, {"w2", W, 40, 60}} << Ids{"w", "w2", "c"}
        << Gaps{{60, 100}};
    QTest::newRow("lower layer never hides a higher one")
        << Events{{"f", F, 0, 100}, {"c", C, 20, 30}} << Ids{"f", "c"} << Gaps{};
    QTest::newRow("same start: by id") << Events{{"b", O, 10, 20}, {"f", F, 0, 5}, {"a", O, 10, 30}}
                                       << Ids{"f", "a", "b"} << Gaps{{5, 10}, {30, 100}};
    // Programmes of the same layer do not cover each other, so both remain from 40 to 60.
    QTest::newRow("same layer overlaps stay") << Events{{"a", O, 0, 60}, {"b", O, 40, 100}} << Ids{"a", "b"} << Gaps{};
    // Within the window x covers all of a, but a runs on to 150 and x stops at 120, so a is kept.
    QTest::newRow("judged on the whole programme, not the window")
        << Events{{"a", F, 90, 150}, {"x", O, 90, 120}} << Ids{"a", "x"} << Gaps{{0, 90}};
    QTest::newRow("covered beyond the window too")
        << Events{{"a", F, 90, 150}, {"x", O, 80, 160}} << Ids{"x"} << Gaps{{0, 80}};
    // Both ends are half-open: starting at 100 or ending at 0 does not touch the window.
    QTest::newRow("outside the window") << Events{{"a", F, 100, 150}, {"b", F, -50, 0}} << Ids{} << Gaps{{0, 100}};
    QTest::newRow("holes at both ends and between")
        << Events{{"a", F, 10, 20}, {"b", O, 30, 40}} << Ids{"a", "b"} << Gaps{{0, 10}, {20, 30}, {40, 100}};
}

void TestLayerResolver::resolve()
{
    QFETCH(Events, events);
    QFETCH(Ids, shown);
    QFETCH(Gaps, gaps);
    // Must outlive the call, as the indexes in r.shown are looked up in it below.
    const auto rows = build(events);
    const auto r = tavrel::server::resolveLayers(rows, 0, 100);
    Ids ids;
    for (size_t i : r.shown)
        ids.push_back(rows[i].id);
    QCOMPARE(ids, shown);
    QCOMPARE(r.gaps, gaps);
}

void TestLayerResolver::coverage_data()
{
    constexpr int64_t h = 3600;
    QTest::addColumn<Gaps>("spans");
    QTest::addColumn<double>("now");
    QTest::addColumn<double>("day");
    QTest::addColumn<double>("week");
    QTest::newRow("nothing") << Gaps{} << 0.0 << 0.0 << 0.0;
    // From 0 the first two spans join up to hour 5. The first day adds 6 to 24, giving 5 + 18 =
    // 23, and the week adds 6 to 30, giving 5 + 24 = 29.
    QTest::newRow("chained from now") << Gaps{{-h, 2 * h}, {2 * h, 5 * h}, {6 * h, 30 * h}} << 5.0 << 23.0 << 29.0;
    QTest::newRow("now in a gap") << Gaps{{h, 3 * h}} << 0.0 << 2.0 << 2.0;
    QTest::newRow("overlaps count once") << Gaps{{0, 10 * h}, {5 * h, 12 * h}} << 12.0 << 12.0 << 12.0;
    // The run from now is not capped, while the other two figures stop at 24 and 7 * 24 = 168
    // hours.
    QTest::newRow("beyond a week") << Gaps{{0, 200 * h}} << 200.0 << 24.0 << 168.0;
}

void TestLayerResolver::coverage()
{
    QFETCH(Gaps, spans);
    QFETCH(double, now);
    QFETCH(double, day);
    QFETCH(double, week);
    // Spans are in seconds and now is 0, so a negative start lies in the past and the results are
    // in hours.
    const auto c = tavrel::server::coverage(spans, 0);
    QCOMPARE(c.hoursNow, now);
    QCOMPARE(c.hours24h, day);
    QCOMPARE(c.hours7d, week);
}

// Supplies main() without a graphical application.
QTEST_GUILESS_MAIN(TestLayerResolver)
#include "test_layer_resolver.moc"
