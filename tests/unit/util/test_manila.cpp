// Manila wall time, its formats and parsers, and the Timestamp bridge. This executable
// runs twice, under New York and under Manila as the machine's zone: nothing may move.
#include <QTest>

#include <google/protobuf/timestamp.pb.h>

#include "util/int64.h"
#include "util/manila.h"

using namespace manila;

namespace {

// Builds an instant directly in UTC, so the machine's zone has no part in the expected values.
QDateTime utc(int y, int mo, int d, int h = 0, int mi = 0, int s = 0, int ms = 0)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s, ms), Qt::UTC);
}

// An instant given as Manila wall time.
QDateTime at(int y, int mo, int d, int h = 0, int mi = 0, int s = 0)
{
    // Manila is eight hours ahead of UTC without daylight saving, so a fixed offset is enough:
    // at(2026, 11, 18, 3) is 19:00 UTC on 17 November. It is worked out here and not with the
    // functions under test, which would hide an error they share.
    return utc(y, mo, d, h, mi, s).addSecs(-8 * 3600);
}

}  // namespace

using OptInstant = std::optional<QDateTime>;
// Makes the optional known to Qt's type system so that it can be a column of test data. The macro
// has to stand outside any namespace.
Q_DECLARE_METATYPE(OptInstant)

class TestManila : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void conversions();
    void dayStart_data();
    void dayStart();
    void weekStart_data();
    void weekStart();
    void formats_data();
    void formats();
    void numbers();
    void ago_data();
    void ago();
    void parseHm_data();
    void parseHm();
    void parseDateTime_data();
    void parseDateTime();
    void parseDate_data();
    void parseDate();
    void timestamps();
};

// Qt Test calls this slot before the others and skips them if it fails. When TZ is not set the
// check is left out, so the test can also be run by hand on a machine that is on UTC.
void TestManila::initTestCase()
{
    // The two runs are only worth something if the machine's zone really is not UTC.
    if (qEnvironmentVariableIsSet("TZ"))
        QVERIFY(QDateTime::currentDateTime().offsetFromUtc() != 0);
}

void TestManila::conversions()
{
    const QDateTime wall = toManila(utc(2026, 11, 17, 16, 0));
    // Wall time is carried in a QDateTime marked as UTC whose fields read as Manila's. It is not
    // the real instant and has to go through fromManila() before it is compared with one.
    QCOMPARE(wall.timeSpec(), Qt::UTC);
    QCOMPARE(wall, utc(2026, 11, 18, 0, 0));
    // An instant held in local time converts by its instant, not by its fields.
    QCOMPARE(toManila(utc(2026, 11, 17, 16, 0).toLocalTime()), utc(2026, 11, 18, 0, 0));

    // 06:00:30.999 in Manila is 22:00:30 UTC the day before; the milliseconds are dropped on the
    // way back, so a round trip is exact for whole seconds only.
    const QDateTime back = fromManila(utc(2026, 11, 18, 6, 0, 30, 999));
    QCOMPARE(back, utc(2026, 11, 17, 22, 0, 30));
    QCOMPARE(back.time().msec(), 0);
    QCOMPARE(fromManila(toManila(utc(2026, 3, 1, 2, 3, 4))), utc(2026, 3, 1, 2, 3, 4));
}

void TestManila::dayStart_data()
{
    QTest::addColumn<QDateTime>("t");
    QTest::addColumn<QDateTime>("start");
    // 16:00 UTC is midnight in Manila, so this instant begins 18 November there. The rows around
    // it probe the first and last second of that day and the second before it.
    const QDateTime day = utc(2026, 11, 17, 16, 0);
    QTest::newRow("first second") << utc(2026, 11, 17, 16, 0) << day;
    // UTC midnight is 08:00 in Manila, in the middle of the day's range, so it must not start a
    // new day.
    QTest::newRow("UTC midnight") << utc(2026, 11, 18, 0, 0) << day;
    QTest::newRow("last second") << utc(2026, 11, 18, 15, 59, 59) << day;
    QTest::newRow("second before") << utc(2026, 11, 17, 15, 59, 59) << utc(2026, 11, 16, 16, 0);
    QTest::newRow("new year") << utc(2025, 12, 31, 16, 0) << utc(2025, 12, 31, 16, 0);
    QTest::newRow("leap day") << at(2028, 2, 29, 23, 0) << at(2028, 2, 29);
}

void TestManila::dayStart()
{
    QFETCH(QDateTime, t);
    QFETCH(QDateTime, start);
    QCOMPARE(manilaDayStart(t), start);
}

void TestManila::weekStart_data()
{
    QTest::addColumn<QDateTime>("t");
    QTest::addColumn<QDateTime>("start");
    // Weeks start on Monday, so a Sunday belongs to the week that began six days before.
    QTest::newRow("Sunday 23:59") << at(2026, 11, 22, 23, 59) << at(2026, 11, 16);
    // In UTC this is still Sunday, 16:00. Taking the weekday from UTC would give a start one week
    // too early.
    QTest::newRow("Monday 00:00") << at(2026, 11, 16) << at(2026, 11, 16);
    QTest::newRow("Wednesday, still Tuesday in UTC") << at(2026, 11, 18, 3, 0) << at(2026, 11, 16);
    QTest::newRow("across the year") << at(2026, 1, 1, 12, 0) << at(2025, 12, 29);
    // 1 March 2028 is a Wednesday; going back two days has to pass 29 February to reach Monday the
    // 28th.
    QTest::newRow("across March") << at(2028, 3, 1) << at(2028, 2, 28);
}

void TestManila::weekStart()
{
    QFETCH(QDateTime, t);
    QFETCH(QDateTime, start);
    QCOMPARE(manilaWeekStart(t), start);
}

void TestManila::formats_data()
{
    QTest::addColumn<QDateTime>("t");
    QTest::addColumn<QString>("date");
    QTest::addColumn<QString>("clock");
    QTest::addColumn<QString>("dayShort");
    QTest::newRow("padded") << at(2026, 1, 5, 3, 0) << "2026-01-05"
                            << "03:00"
                            << "Mon 5 Jan";
    QTest::newRow("seconds hidden") << at(2026, 11, 18, 6, 0, 59) << "2026-11-18"
                                    << "06:00"
                                    << "Wed 18 Nov";
    QTest::newRow("UTC is the day before") << utc(2025, 12, 31, 16, 30) << "2026-01-01"
                                           << "00:30"
                                           << "Thu 1 Jan";
    QTest::newRow("leap day, Sunday") << at(2032, 2, 29, 23, 59) << "2032-02-29"
                                      << "23:59"
                                      << "Sun 29 Feb";
    // The year is written without leading zeros, and so is the day in the short form, while months
    // and days in the full date are padded.
    QTest::newRow("early year") << at(999, 7, 4, 12, 5) << "999-07-04"
                                << "12:05"
                                << "Thu 4 Jul";
}

void TestManila::formats()
{
    QFETCH(QDateTime, t);
    QFETCH(QString, date);
    QFETCH(QString, clock);
    QFETCH(QString, dayShort);
    QCOMPARE(fmtDate(t), date);
    QCOMPARE(fmtClock(t), clock);
    // The combined format has no column of its own: it must equal the date and the clock joined by
    // one blank.
    QCOMPARE(fmtDateTime(t), date + u' ' + clock);
    QCOMPARE(fmtDayShort(t), dayShort);
}

void TestManila::numbers()
{
    QCOMPARE(_p2(0), u"00"_qs);
    QCOMPARE(_p2(7), u"07"_qs);
    // Two digits are a minimum, not a maximum: longer numbers are not cut.
    QCOMPARE(_p2(123), u"123"_qs);
    QCOMPARE(fmtHm(0), u"00:00"_qs);
    QCOMPARE(fmtHm(61), u"01:01"_qs);
    QCOMPARE(fmtHm(1439), u"23:59"_qs);
    // Hours do not wrap at midnight: 1500 minutes are 25 * 60 and read 25:00.
    QCOMPARE(fmtHm(1500), u"25:00"_qs);
}

void TestManila::ago_data()
{
    QTest::addColumn<qint64>("elapsed");  // milliseconds before now
    QTest::addColumn<QString>("text");
    const qint64 s = 1000, min = 60 * s, h = 60 * min;
    QTest::newRow("0 s") << qint64(0) << "just now";
    // 59,999 ms are cut to 59 s and not rounded up to a minute.
    QTest::newRow("59.999 s truncates") << 60 * s - 1 << "just now";
    QTest::newRow("60 s") << 60 * s << "1 min ago";
    QTest::newRow("3599 s") << 3599 * s << "59 min ago";
    QTest::newRow("3600 s") << h << "1 h ago";
    // Hours are used up to 48 and days from there on. Both are cut, not rounded, so 71 h is still
    // "2 d ago".
    QTest::newRow("47 h 59 min") << 47 * h + 59 * min << "47 h ago";
    QTest::newRow("48 h") << 48 * h << "2 d ago";
    QTest::newRow("71 h") << 71 * h << "2 d ago";
    QTest::newRow("72 h") << 72 * h << "3 d ago";
    QTest::newRow("400 days") << 400 * 24 * h << "400 d ago";
    // A time in the future reads "just now" and never shows a negative age.
    QTest::newRow("5 min ahead") << -5 * min << "just now";
}

void TestManila::ago()
{
    QFETCH(qint64, elapsed);
    QFETCH(QString, text);
    // The current time is passed in, so the result does not depend on when the test runs.
    const QDateTime now = utc(2026, 11, 18, 6, 0);
    QCOMPARE(fmtAgo(now.addMSecs(-elapsed), now), text);
}

void TestManila::parseHm_data()
{
    QTest::addColumn<QString>("text");
    // -1 can stand for a rejected text because valid results lie between 0 and 1439; parseHm()
    // maps an empty optional to it. 6:05 gives 6 * 60 + 5 = 365.
    QTest::addColumn<int>("minutes");  // -1: rejected
    QTest::newRow("H:MM with blanks") << " 6:05\t " << 365;
    QTest::newRow("HH:MM") << "06:00" << 360;
    QTest::newRow("midnight") << "0:00" << 0;
    QTest::newRow("last minute") << "23:59" << 1439;
    // The hour may have one or two digits, but the minute must have exactly two.
    QTest::newRow("one-digit minute") << "06:5" << -1;
    QTest::newRow("three-digit minute") << "06:055" << -1;
    QTest::newRow("three-digit hour") << "123:00" << -1;
    QTest::newRow("24:00") << "24:00" << -1;
    QTest::newRow("23:60") << "23:60" << -1;
    QTest::newRow("empty") << "" << -1;
    QTest::newRow("blanks") << "   " << -1;
    QTest::newRow("no colon") << "0600" << -1;
    QTest::newRow("trailing text") << "06:00 pm" << -1;
    QTest::newRow("sign") << "-1:00" << -1;
    // These are the Arabic-Indic digits for 06. Unicode counts them as digits, but the parser
    // takes ASCII ones alone.
    QTest::newRow("non-ASCII digits") << QString::fromUtf8("\u0660\u0666:00") << -1;
}

void TestManila::parseHm()
{
    QFETCH(QString, text);
    QFETCH(int, minutes);
    // The namespace is spelled out because the slot of the same name hides the function inside the
    // class.
    const auto got = manila::parseHm(text);
    QCOMPARE(got.value_or(-1), minutes);
}

void TestManila::parseDateTime_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<OptInstant>("instant");
    // An empty optional means that the text is rejected.
    const OptInstant none;
    // The text is read as Manila time, so 06:00 becomes 22:00 UTC on the day before.
    QTest::newRow("space") << "2026-11-18 06:00" << OptInstant(utc(2026, 11, 17, 22, 0));
    QTest::newRow("T") << "2026-11-18T06:00" << OptInstant(utc(2026, 11, 17, 22, 0));
    QTest::newRow("seconds kept") << "2026-11-18 06:00:30" << OptInstant(utc(2026, 11, 17, 22, 0, 30));
    QTest::newRow("short fields, blanks") << "  2026-1-5 6:05  " << OptInstant(at(2026, 1, 5, 6, 5));
    QTest::newRow("Manila midnight is the UTC day before")
        << "2026-01-01 00:00" << OptInstant(utc(2025, 12, 31, 16, 0));
    QTest::newRow("29 February in a leap year") << "2028-02-29 10:00" << OptInstant(at(2028, 2, 29, 10));
    // Dates that do not exist are refused, not carried over into the next month.
    QTest::newRow("29 February otherwise") << "2026-02-29 10:00" << none;
    QTest::newRow("30 February") << "2026-02-30 10:00" << none;
    QTest::newRow("31 April") << "2026-04-31 10:00" << none;
    QTest::newRow("day 32") << "2026-01-32 10:00" << none;
    QTest::newRow("day 0") << "2026-01-00 10:00" << none;
    QTest::newRow("month 13") << "2026-13-01 10:00" << none;
    QTest::newRow("month 0") << "2026-00-01 10:00" << none;
    QTest::newRow("hour 24") << "2026-11-18 24:00" << none;
    QTest::newRow("second 60") << "2026-11-18 06:00:60" << none;
    QTest::newRow("two-digit year") << "26-11-18 06:00" << none;
    QTest::newRow("date only") << "2026-11-18" << none;
    // Blanks around the text are ignored, but date and time must be separated by exactly one blank
    // or a T.
    QTest::newRow("two blanks between") << "2026-11-18  06:00" << none;
    QTest::newRow("dangling colon") << "2026-11-18 06:00:" << none;
    // A zone is refused, as the text always means Manila time; accepting the Z and ignoring it
    // would move the instant by eight hours.
    QTest::newRow("zone suffix") << "2026-11-18T06:00Z" << none;
    QTest::newRow("slashes") << "2026/11/18 06:00" << none;
}

void TestManila::parseDateTime()
{
    QFETCH(QString, text);
    QFETCH(OptInstant, instant);
    QCOMPARE(parseManilaDateTime(text), instant);
}

void TestManila::parseDate_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<OptInstant>("instant");
    // A date alone stands for the start of that day in Manila, which is 16:00 UTC on the day
    // before.
    QTest::newRow("short fields") << "2026-1-5" << OptInstant(utc(2026, 1, 4, 16, 0));
    QTest::newRow("padded, blanks") << " 2026-12-25 " << OptInstant(at(2026, 12, 25));
    QTest::newRow("leap day") << "2024-02-29" << OptInstant(at(2024, 2, 29));
    // 2100 is divisible by 100 but not by 400, so it has no 29 February.
    QTest::newRow("not a leap year") << "2100-02-29" << OptInstant();
    QTest::newRow("with a time") << "2026-12-25 00:00" << OptInstant();
    QTest::newRow("three-digit day") << "2026-12-025" << OptInstant();
    QTest::newRow("empty") << "" << OptInstant();
}

void TestManila::parseDate()
{
    QFETCH(QString, text);
    QFETCH(OptInstant, instant);
    QCOMPARE(parseManilaDate(text), instant);
}

void TestManila::timestamps()
{
    google::protobuf::Timestamp ts;
    // A timestamp with zero seconds and zero nanoseconds counts as unset, and fmtAgo() turns the
    // empty optional into "never".
    QCOMPARE(int64::instant(ts), OptInstant());
    QCOMPARE(fmtAgo(int64::instant(ts), utc(2026, 1, 1)), u"never"_qs);

    // One million nanoseconds are one millisecond. That is enough to count as set, even with the
    // seconds at zero.
    ts.set_nanos(1'000'000);
    QCOMPARE(int64::instant(ts), OptInstant(utc(1970, 1, 1, 0, 0, 0, 1)));
    QCOMPARE(int64::instant(ts)->timeSpec(), Qt::UTC);

    ts.set_seconds(1'794'895'200);  // 2026-11-17 06:00 UTC
    ts.set_nanos(123'999'999);  // below a millisecond is dropped
    QCOMPARE(int64::instant(ts), OptInstant(utc(2026, 11, 17, 6, 0, 0, 123)));

    // A wire value far outside the calendar must not overflow.
    ts.set_seconds(std::numeric_limits<qint64>::max());
    // This asks for some value, not a particular one: which instant such a number maps to is left
    // open.
    QVERIFY(int64::instant(ts).has_value());

    const auto back = int64::tsOf(utc(2026, 11, 17, 6, 0, 0, 123));
    QCOMPARE(back.seconds(), 1'794'895'200);
    QCOMPARE(back.nanos(), 123'000'000);
    // Before 1970 the fraction stays positive and the seconds step down.
    const auto early = int64::tsOf(utc(1969, 12, 31, 23, 59, 59, 500));
    // Half a second before 1970 is -1 s plus 500,000,000 ns, since a protobuf Timestamp requires
    // nanoseconds that are not negative.
    QCOMPARE(early.seconds(), -1);
    QCOMPARE(early.nanos(), 500'000'000);
    // Any zone converts by its instant.
    QCOMPARE(int64::tsOf(utc(2026, 11, 17, 6, 0).toLocalTime()).seconds(), 1'794'895'200);
}

QTEST_GUILESS_MAIN(TestManila)
#include "test_manila.moc"
