// What a weekly pattern puts in the guide, and which patterns the server refuses.
#include <QTest>

#include "patterns/pattern_events.h"
#include "service_error.h"

namespace epg = veltrum::epg::v1;
using tavrel::server::checkPattern;
using tavrel::server::patternEvents;
using tavrel::server::ServiceError;

namespace {

// Monday 2026-12-07 10:00 Manila.
constexpr int64_t kMonday = 1796601600 - 8 * 3600;
// Ten in the morning is after Monday's 06:00 programme, yet that programme is still expected
// below: events are produced from the start of the day, not from this moment.
constexpr int64_t kNow = kMonday + 10 * 3600;

// Days count from 1 for Monday. An empty list is for replacements, which take their day from the
// exception's date.
epg::PatternRule rule(std::vector<int> days, const std::string& start, int minutes, const std::string& title)
{
    epg::PatternRule r;
    for (int d : days)
        r.add_days_of_week(d);
    r.set_start(start);
    r.set_duration_minutes(minutes);
    (*r.mutable_title())["en"] = title;
    return r;
}

// A pattern the server accepts as it stands, so a test can change one thing and know that its
// result comes from that change.
epg::Pattern weekdays()
{
    epg::Pattern p;
    p.set_channel_id("news");
    p.set_label("Regular week");
    p.set_timezone("Asia/Manila");
    *p.add_rules() = rule({1, 2, 3, 4, 5}, "06:00", 90, "Morning Kape");
    (*p.mutable_rules(0)->mutable_synopsis())["en"] = "Coffee and news.";
    p.mutable_rules(0)->set_genre("news");
    return p;
}

}  // namespace

Q_DECLARE_METATYPE(epg::Pattern)

class TestPatternEvents : public QObject {
    Q_OBJECT
private slots:
    void twoWeeksOfRules();
    void exceptionsDecideTheirDays();
    void rulesReadInThePatternsZone();
    void refused_data();
    void refused();
};

// Five mornings a week for two weeks give ten events, in order of time. The pattern has no first
// or last day, so the span is set by kNow alone.
void TestPatternEvents::twoWeeksOfRules()
{
    const auto events = patternEvents(weekdays(), kNow);
    QCOMPARE(events.size(), size_t(10));
    for (size_t i = 0; i < events.size(); ++i) {
        // Skips the weekends: for i = 7 it gives 1 * 7 + 2 = 9 days, the Wednesday of week two.
        // Steps of 86400 seconds hold because Manila has no clock changes in this period.
        const int64_t day = kMonday + int64_t(i / 5 * 7 + i % 5) * 86400;
        QCOMPARE(events[i].start().seconds(), day + 6 * 3600);
        QCOMPARE(events[i].end().seconds(), day + 6 * 3600 + 5400);
        QCOMPARE(events[i].layer(), epg::LAYER_WEEKLY);
        QCOMPARE(events[i].channel_id(), std::string("news"));
    }
    QCOMPARE(events[0].synopsis().at("en"), std::string("Coffee and news."));
    QCOMPARE(events[0].genre(), std::string("news"));
}

void TestPatternEvents::exceptionsDecideTheirDays()
{
    // A second rule on Wednesdays shows that a replacement removes what all rules give for its
    // date, not just one of them.
    epg::Pattern p = weekdays();
    *p.add_rules() = rule({3}, "20:00", 60, "Wednesday Film");
    // An exception with a date and no replacement empties the day.
    auto* off = p.add_exceptions();
    off->set_date("2026-12-08");  // Tuesday: a day off
    auto* special = p.add_exceptions();
    special->set_date("2026-12-09");  // Wednesday: only the replacement
    *special->mutable_replacement() = rule({}, "08:00", 30, "Special");
    // Without exceptions there would be 12 events. Tuesday loses one, and Wednesday loses two and
    // gains one, which leaves 10.
    const auto events = patternEvents(p, kNow);
    // Week one: Monday, the Wednesday special, Thursday, Friday; week two: five mornings and the film.
    QCOMPARE(events.size(), size_t(10));
    std::vector<std::pair<int64_t, std::string>> firstWeek;
    // Four days from Monday's midnight take in Monday to Thursday. Times are kept relative to
    // kMonday so that they can be compared with readable offsets.
    for (const auto& e : events)
        if (e.start().seconds() < kMonday + 4 * 86400)
            firstWeek.emplace_back(e.start().seconds() - kMonday, e.title().at("en"));
    const std::vector<std::pair<int64_t, std::string>> expected{
        {6 * 3600, "Morning Kape"}, {2 * 86400 + 8 * 3600, "Special"}, {3 * 86400 + 6 * 3600, "Morning Kape"}};
    QCOMPARE(firstWeek, expected);
}

// 06:00 UTC is 14:00 in Manila. At kNow it is 02:00 on the same Monday in UTC, so the first event
// still falls on that date.
void TestPatternEvents::rulesReadInThePatternsZone()
{
    epg::Pattern p = weekdays();
    p.set_timezone("UTC");
    QCOMPARE(patternEvents(p, kNow).front().start().seconds(), kMonday + 14 * 3600);
}

// Each row spoils a fresh copy of the accepted pattern in one respect. Messages are compared in
// full, and rules are numbered from 1 in them.
void TestPatternEvents::refused_data()
{
    QTest::addColumn<epg::Pattern>("pattern");
    QTest::addColumn<QString>("message");
    epg::Pattern noDays = weekdays();
    noDays.mutable_rules(0)->clear_days_of_week();
    QTest::newRow("a rule without days") << noDays << "Rule 1: choose at least one day.";
    epg::Pattern zero = weekdays();
    zero.mutable_rules(0)->set_duration_minutes(0);
    QTest::newRow("0 minutes") << zero << "Rule 1: the duration must be 1 to 720 minutes.";
    // Only Friday clashes: rule 1 runs from 06:00 to 07:30 and the new one starts at 07:00. One
    // shared day is enough.
    epg::Pattern overlapping = weekdays();
    *overlapping.add_rules() = rule({5, 6}, "07:00", 30, "Overlap");
    QTest::newRow("overlapping rules") << overlapping << "Rules 1 and 2 overlap.";
    epg::Pattern outside = weekdays();
    outside.set_valid_from("2026-12-01");
    outside.set_valid_to("2026-12-31");
    // One day after valid_to, while the exception itself is a proper date.
    outside.add_exceptions()->set_date("2027-01-01");
    QTest::newRow("exception outside the dates")
        << outside << "Exception \"2027-01-01\" lies outside the pattern's dates.";
    epg::Pattern zone = weekdays();
    zone.set_timezone("Asia/Atlantis");
    QTest::newRow("unknown zone")
        << zone << "The time zone \"Asia/Atlantis\" is not known (use an IANA name such as Asia/Manila).";
    epg::Pattern unpadded = weekdays();
    unpadded.set_valid_from("2026-1-5");
    QTest::newRow("unpadded first day") << unpadded << "The first day must look like 2026-11-01.";
    epg::Pattern reversed = weekdays();
    reversed.set_valid_from("2026-12-31");
    reversed.set_valid_to("2026-12-01");
    QTest::newRow("last day first") << reversed << "The last day comes before the first day.";
    // The replacement has no days, and the message is about its start, so the need for days
    // applies to rules only.
    epg::Pattern badReplacement = weekdays();
    auto* e = badReplacement.add_exceptions();
    e->set_date("2026-12-09");
    *e->mutable_replacement() = rule({}, "8 am", 30, "Special");
    QTest::newRow("bad replacement") << badReplacement << "Exception \"2026-12-09\": the start must look like 06:00.";
}

void TestPatternEvents::refused()
{
    QFETCH(epg::Pattern, pattern);
    QFETCH(QString, message);
    try {
        checkPattern(pattern);
        // Reached only if checkPattern returns normally, which would mean that a bad pattern was
        // accepted.
        QFAIL("the pattern was accepted");
    } catch (const ServiceError& e) {
        QCOMPARE(int(e.code()), 3);
        QCOMPARE(QString::fromUtf8(e.what()), message);
    }
}

// Generates main() with a QCoreApplication. The .moc include after it holds the meta-object code
// for the class above.
QTEST_GUILESS_MAIN(TestPatternEvents)
#include "test_pattern_events.moc"
