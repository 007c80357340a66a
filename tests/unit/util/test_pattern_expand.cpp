// Weekly pattern expansion for the preview week, and the editor's validation.
#include <QTest>

#include "util/pattern_expand.h"
#include "veltrum/epg/v1/patterns.pb.h"

namespace epg = veltrum::epg::v1;

namespace {

// A test slot of the class below is also called weekdays, so member functions must write
// ::weekdays to reach this list.
const QList<int> weekdays{1, 2, 3, 4, 5};

// Start and duration go into the message unchecked, so tests can build rules that cannot be
// placed, such as "24:00" or a duration of -5. Leaving out the titles gives one English title,
// while an explicit empty list gives none.
epg::PatternRule rule(QList<int> days, const char* start, int minutes,
                      std::initializer_list<std::pair<const char*, const char*>> titles = {{"en", "Balita"}})
{
    epg::PatternRule r;
    for (int d : days)
        r.add_days_of_week(d);
    r.set_start(start);
    r.set_duration_minutes(minutes);
    for (const auto& [code, text] : titles)
        (*r.mutable_title())[code] = text;
    return r;
}

// Leaves the valid range and the exceptions unset; tests that need them add them to the returned
// message.
epg::Pattern pattern(std::initializer_list<epg::PatternRule> rules, const char* label = "Mornings")
{
    epg::Pattern p;
    p.set_label(label);
    for (const auto& r : rules)
        *p.add_rules() = r;
    return p;
}

// Without a replacement the exception cancels its day. Calls append, so their order is the order
// of the exceptions, which matters when two share a date.
void addException(epg::Pattern& p, const char* date, const epg::PatternRule* replacement = nullptr)
{
    auto* e = p.add_exceptions();
    e->set_date(date);
    if (replacement)
        *e->mutable_replacement() = *replacement;
}

// Monday 16 November 2026 as the editor passes it: a Manila wall clock.
const QDateTime monday(QDate(2026, 11, 16), QTime(0, 0), Qt::UTC);

// Keeps order and duplicates, so comparing the result also checks the sorting and that a day does
// not appear twice.
QStringList keys(const QList<ExpandedItem>& items)
{
    QStringList out;
    for (const auto& item : items)
        out.append(item.dateKey());
    return out;
}

// One line per item, with the start as minutes from midnight: 06:00 for 90 minutes reads "360+90".
// Title and suffix are filled in by one arg() call, so a percent sign in a title is not taken for
// a placeholder.
QString describe(const QList<ExpandedItem>& items)
{
    QStringList out;
    for (const auto& i : items)
        out.append(QStringLiteral("%1 %2+%3 %4%5")
                       .arg(i.dateKey())
                       .arg(i.startMinute)
                       .arg(i.durationMinutes)
                       .arg(i.title, i.oneOff ? QStringLiteral(" (one-off)") : QString()));
    return out.join(u'\n');
}

}  // namespace

// Qt Test runs a slot once for each row of the _data slot that shares its name; slots without such
// a partner run once.
class TestPatternExpand : public QObject {
    Q_OBJECT
private slots:
    void weekdays();
    void exceptions();
    void calendarEdges_data();
    void calendarEdges();
    void validRange_data();
    void validRange();
    void titles();
    void startsAndDurations();
    void validation_data();
    void validation();
};

void TestPatternExpand::weekdays()
{
    // The start is 13:00 on Monday, yet Monday's 06:00 item must still appear and carry midnight
    // as its date, so the time of day passed in is dropped.
    const auto items = expandPattern(pattern({rule(::weekdays, "06:00", 90)}), monday.addSecs(13 * 3600));
    QCOMPARE(describe(items), QString("2026-11-16 360+90 Balita\n2026-11-17 360+90 Balita\n"
                                      "2026-11-18 360+90 Balita\n2026-11-19 360+90 Balita\n"
                                      "2026-11-20 360+90 Balita"));
    QCOMPARE(items.front().date, monday);
    // QDateTime equality compares instants, so the time spec needs a check of its own.
    QCOMPARE(items.front().date.timeSpec(), Qt::UTC);

    // Items sort by day and then start, whatever the order of the rules; a weekday listed
    // twice still yields one item.
    const auto two = expandPattern(
        pattern({rule({2, 2}, "20:00", 30, {{"en", "Late"}}), rule({2}, "6:00", 30, {{"en", "Early"}})}), monday);
    // Both rules land on Tuesday: 6:00 is minute 360 and 20:00 is minute 1200, so the rule given
    // second comes first.
    QCOMPARE(describe(two), QString("2026-11-17 360+30 Early\n2026-11-17 1200+30 Late"));
}

void TestPatternExpand::exceptions()
{
    auto p = pattern({rule(::weekdays, "06:00", 90)});
    addException(p, "2026-11-18");
    QCOMPARE(keys(expandPattern(p, monday)), QStringList({"2026-11-16", "2026-11-17", "2026-11-19", "2026-11-20"}));

    // A replacement is the day's only programme; a later exception for the same date wins.
    const auto special = rule({}, "08:00", 30, {{"en", "Special"}});
    // The 18th now has a cancellation followed by a replacement, so the week is back to five items
    // and index 2 is the 18th. The replacement lists no weekdays, which shows that its own days
    // play no part.
    addException(p, "2026-11-18", &special);
    const auto items = expandPattern(p, monday);
    QCOMPARE(items.size(), 5);
    QCOMPARE(describe({items[2]}), QString("2026-11-18 480+30 Special (one-off)"));

    // A replacement that cannot be placed leaves the day empty rather than falling back.
    const auto broken = rule({}, "8am", 30);
    addException(p, "2026-11-19", &broken);
    QVERIFY(!keys(expandPattern(p, monday)).contains("2026-11-19"));

    // Exception dates match as written: 2026-11-2 is no day of the week's zero-padded keys.
    auto loose = pattern({rule({5}, "06:00", 90)});
    // One trailing space is enough to miss the key, so Friday's item survives both exceptions.
    addException(loose, "2026-11-20 ");
    addException(loose, "2026-11-2");
    QCOMPARE(keys(expandPattern(loose, monday)), QStringList({"2026-11-20"}));
}

// Each row expects seven consecutive days from the given date, which need not be a Monday; the
// rows cross a month or year boundary, where simple day arithmetic would go wrong.
void TestPatternExpand::calendarEdges_data()
{
    QTest::addColumn<QDate>("first");
    QTest::addColumn<QStringList>("keys");
    QTest::newRow("into the new year") << QDate(2026, 12, 29)
                                       << QStringList{"2026-12-29", "2026-12-30", "2026-12-31", "2027-01-01",
                                                      "2027-01-02", "2027-01-03", "2027-01-04"};
    QTest::newRow("end of February") << QDate(2026, 2, 25)
                                     << QStringList{"2026-02-25", "2026-02-26", "2026-02-27", "2026-02-28",
                                                    "2026-03-01", "2026-03-02", "2026-03-03"};
    QTest::newRow("end of February, leap year")
        << QDate(2028, 2, 25) << QStringList{"2028-02-25", "2028-02-26", "2028-02-27", "2028-02-28",
                                             "2028-02-29", "2028-03-01", "2028-03-02"};
    // A year below 1000 must still give a four-digit key, since exceptions and range bounds are
    // compared with keys as text.
    QTest::newRow("small year padded") << QDate(987, 6, 28)
                                       << QStringList{"0987-06-28", "0987-06-29", "0987-06-30", "0987-07-01",
                                                      "0987-07-02", "0987-07-03", "0987-07-04"};
}

void TestPatternExpand::calendarEdges()
{
    QFETCH(QDate, first);
    QFETCH(QStringList, keys);
    // The rule covers all seven weekdays, so whichever weekday the row starts on, a gap in the
    // result can only come from the date stepping.
    const auto items =
        expandPattern(pattern({rule({1, 2, 3, 4, 5, 6, 7}, "06:00", 60)}), QDateTime(first, QTime(0, 0), Qt::UTC));
    // The fetched column is a local variable named keys that hides the helper function, hence the
    // leading colons.
    QCOMPARE(::keys(items), keys);
    // Ties each key to the item's own date, so the two cannot drift apart.
    for (const auto& item : items)
        QCOMPARE(item.dateKey(), item.date.date().toString(Qt::ISODate).rightJustified(10, u'0'));
}

// Both bounds are inclusive and an empty bound leaves that side open.
void TestPatternExpand::validRange_data()
{
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    QTest::addColumn<QStringList>("keys");
    // Index 0 is Monday the 16th, so mid(3) starts at Thursday the 19th.
    const QStringList all{"2026-11-16", "2026-11-17", "2026-11-18", "2026-11-19",
                          "2026-11-20", "2026-11-21", "2026-11-22"};
    QTest::newRow("unbounded") << ""
                               << "" << all;
    QTest::newRow("from Thursday") << "2026-11-19"
                                   << "" << all.mid(3);
    QTest::newRow("to Tuesday") << ""
                                << "2026-11-17" << all.mid(0, 2);
    QTest::newRow("one day") << "2026-11-18"
                             << "2026-11-18" << all.mid(2, 1);
    QTest::newRow("reversed") << "2026-11-20"
                              << "2026-11-17" << QStringList{};
    // Bounds compare as text. "2026-11" is a prefix of every key here and sorts before them all.
    // "2026-11-2" sorts after "2026-11-19", because 2 is greater than 1 in the ninth place, but
    // before the longer "2026-11-20", so the 16th to the 19th remain.
    QTest::newRow("a prefix sorts first") << "2026-11"
                                          << "2026-11-2" << all.mid(0, 4);
}

void TestPatternExpand::validRange()
{
    QFETCH(QString, from);
    QFETCH(QString, to);
    QFETCH(QStringList, keys);
    auto p = pattern({rule({1, 2, 3, 4, 5, 6, 7}, "06:00", 60)});
    p.set_valid_from(from.toStdString());
    p.set_valid_to(to.toStdString());
    // An exception's replacement on a day outside the range does not bring the day back.
    const auto special = rule({}, "08:00", 30);
    // Added for every row: where the 16th is in range the replacement supplies its key, and in a
    // row such as "from Thursday" it must not.
    addException(p, "2026-11-16", &special);
    QCOMPARE(::keys(expandPattern(p, monday)), keys);
}

void TestPatternExpand::titles()
{
    const auto titleOf = [](std::initializer_list<std::pair<const char*, const char*>> titles) {
        const auto items = expandPattern(pattern({rule({1}, "06:00", 60, titles)}), monday);
        return items.isEmpty() ? QString("<none>") : items.front().title;
    };
    QCOMPARE(titleOf({{"tl", "Balita Ngayon"}}), QString("Balita Ngayon"));
    // A rule without titles still yields its item, under a placeholder.
    QCOMPARE(titleOf({}), QString("(no title)"));
    QCOMPARE(titleOf({{"en", " "}, {"tl", "Balita"}}), QString(" "));  // English even when blank
    // Tagalog is preferred by rule and not by sorting, as "ceb" comes before "tl" in the alphabet.
    QCOMPARE(titleOf({{"ceb", "Balita sa Buntag"}, {"tl", "Balita"}}), QString("Balita"));
    // With neither English nor Tagalog another language is used; "fr" wins although "zz" was added
    // first.
    QCOMPARE(titleOf({{"zz", "Z"}, {"fr", "Nouvelles"}}), QString("Nouvelles"));
}

void TestPatternExpand::startsAndDurations()
{
    // The last number is the item count, so "360+90 1" also proves that nothing was duplicated.
    const auto firstOf = [](const char* start, int minutes) {
        const auto items = expandPattern(pattern({rule({1}, start, minutes)}), monday);
        return items.isEmpty() ? QString("<none>")
                               : QStringLiteral("%1+%2 %3")
                                     .arg(items.front().startMinute)
                                     .arg(items.front().durationMinutes)
                                     .arg(items.size());
    };
    QCOMPARE(firstOf("6:00", 90), QString("360+90 1"));
    QCOMPARE(firstOf(" 06:00 ", 90), QString("360+90 1"));
    QCOMPARE(firstOf("24:00", 90), QString("<none>"));
    // The hour may have one digit, as in "6:00" above, but the minutes need two.
    QCOMPARE(firstOf("06:0", 90), QString("<none>"));
    QCOMPARE(firstOf("", 90), QString("<none>"));
    QCOMPARE(firstOf("06:00", 0), QString("<none>"));
    QCOMPARE(firstOf("06:00", -5), QString("<none>"));
    // Expansion has no upper limit on the duration; the 720-minute cap belongs to
    // validatePattern().
    QCOMPARE(firstOf("06:00", 721), QString("360+721 1"));
    // Nothing is split at midnight: the item stays on its start day.
    QCOMPARE(firstOf("23:00", 120), QString("1380+120 1"));
}

void TestPatternExpand::validation_data()
{
    QTest::addColumn<epg::Pattern>("draft");
    QTest::addColumn<QStringList>("problems");

    QTest::newRow("acceptable") << pattern({rule(::weekdays, "06:00", 90)}) << QStringList{};
    QTest::newRow("empty") << epg::Pattern() << QStringList{"Give the pattern a label.", "Add at least one rule."};
    // A label of nothing but white space counts as missing.
    QTest::newRow("blank label") << pattern({rule({1}, "06:00", 60)}, " \t")
                                 << QStringList{"Give the pattern a label."};
    // Rule 1 breaks every per-rule check, and its Tagalog title does not stand in for the English
    // one. Rule 2 shows that "6:00" is accepted and 721 is just too long; rule 3 shows that 720 is
    // still allowed. Rules are numbered from 1.
    QTest::newRow("each rule's problems in turn")
        << pattern({rule({}, "24:00", 0, {{"tl", "Balita"}}), rule({1}, "6:00", 721, {{"en", "  "}}),
                    rule({2}, "06:0", 720, {{"en", "Ok"}})})
        << QStringList{"Rule 1: choose at least one day.",
                       "Rule 1: the start must look like 06:00.",
                       "Rule 1: the duration must be 1 to 720 minutes.",
                       "Rule 1: the English title is empty.",
                       "Rule 2: the duration must be 1 to 720 minutes.",
                       "Rule 2: the English title is empty.",
                       "Rule 3: the start must look like 06:00."};
    // The end is exclusive: 360 + 60 = 420, exactly where the next rule starts. One more minute,
    // as in the next row, makes 421 and overlaps.
    QTest::newRow("touching rules") << pattern({rule({1}, "06:00", 60), rule({1}, "07:00", 30)}) << QStringList{};
    QTest::newRow("overlap by a minute") << pattern({rule({1}, "06:00", 61), rule({1}, "07:00", 30)})
                                         << QStringList{"Rules 1 and 2 overlap."};
    // The rules share only day 1, where 420 to 450 meets 390 to 435. The message numbers them as
    // listed, not by start time.
    QTest::newRow("later rule starts first")
        << pattern({rule({3, 1}, "07:00", 30), rule({1}, "06:30", 45)}) << QStringList{"Rules 1 and 2 overlap."};
    QTest::newRow("different days") << pattern({rule({1, 2}, "06:00", 90), rule({3}, "06:00", 90)}) << QStringList{};
    // The first rule runs to minute 1500, an hour into Tuesday, but is compared only within its
    // own day.
    QTest::newRow("no wrap past midnight")
        << pattern({rule({1}, "23:00", 120), rule({2}, "00:00", 60)}) << QStringList{};
    // The spans are 360-540, 420-480, 480-540 and 450-510. Rules 2 and 3 only touch at 480, so
    // that pair is left out.
    QTest::newRow("every pair in order") << pattern(
        {rule({1}, "06:00", 180), rule({1}, "07:00", 60), rule({1}, "08:00", 60), rule({1}, "07:30", 60)})
                                         << QStringList{"Rules 1 and 2 overlap.", "Rules 1 and 3 overlap.",
                                                        "Rules 1 and 4 overlap.", "Rules 2 and 4 overlap.",
                                                        "Rules 3 and 4 overlap."};
    QTest::newRow("an unreadable start is not compared") << pattern({rule({1}, "6", 60), rule({1}, "06:00", 60)})
                                                         << QStringList{"Rule 1: the start must look like 06:00."};
    // 1439 plus the largest int does not fit in an int, so the overlap check must not add them in
    // that type. A duration out of range does not exempt a rule from the check.
    QTest::newRow("huge durations do not overflow")
        << pattern({rule({1}, "23:59", std::numeric_limits<int>::max()),
                    rule({1}, "23:59", std::numeric_limits<int>::max())})
        << QStringList{"Rule 1: the duration must be 1 to 720 minutes.",
                       "Rule 2: the duration must be 1 to 720 minutes.", "Rules 1 and 2 overlap."};

    // "2026-1-5" draws no message although it is not zero-padded, while 2026-02-30 has the right
    // shape but names no real day. The blank date is quoted with its space intact.
    auto dates = pattern({rule({1}, "06:00", 60)});
    addException(dates, "2026-1-5");
    addException(dates, "2026-02-30");
    addException(dates, " ");
    addException(dates, "2026-12-25");
    QTest::newRow("exception dates, as written")
        << dates
        << QStringList{"Exception \"2026-02-30\" is not a date (use 2026-12-25).",
                       "Exception \" \" is not a date (use 2026-12-25)."};

    // Fixes the order: label, single rules, overlaps, exceptions. The zero-length rule at 420
    // still overlaps the one that runs from 360 to 421.
    auto all = pattern({rule({1}, "06:00", 61), rule({1}, "07:00", 0)}, "");
    addException(all, "soon");
    QTest::newRow("checks in order") << all
                                     << QStringList{"Give the pattern a label.",
                                                    "Rule 2: the duration must be 1 to 720 minutes.",
                                                    "Rules 1 and 2 overlap.",
                                                    "Exception \"soon\" is not a date (use 2026-12-25)."};
}

void TestPatternExpand::validation()
{
    QFETCH(epg::Pattern, draft);
    QFETCH(QStringList, problems);
    // Compares whole lists, so wording, order and number of messages all count.
    QCOMPARE(validatePattern(draft), problems);
}

QTEST_GUILESS_MAIN(TestPatternExpand)
#include "test_pattern_expand.moc"
