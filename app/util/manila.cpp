/*
 * Converts between instants and Manila wall-clock time, and formats and parses the forms shown and
 * typed on screen. A wall-clock time is held as a QDateTime marked UTC whose fields are shifted by
 * offsetSeconds, so the machine's own time zone plays no part. Formatters shift with toManila and
 * then read the fields; parsers scan text, check its ranges in build and shift back with
 * fromManila.
 */
#include "util/manila.h"

#include <array>

namespace manila {

namespace {

constexpr std::array<const char*, 7> weekdayNames{"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
constexpr std::array<const char*, 12> monthNames{"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                 "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

QDateTime utc(QDate date, QTime time)
{
    return QDateTime(date, time, Qt::UTC);
}

// A small left-to-right reader for the fixed text forms below; it stands in for the
// regular expressions so that parsing a row allocates nothing.
class Scanner {
public:
    explicit Scanner(QStringView s)
        : m_s(s)
    {
    }

    void skipBlanks()
    {
        while (m_i < m_s.size() && isBlank(m_s[m_i]))
            ++m_i;
    }
    bool atEnd() const { return m_i == m_s.size(); }
    // The position moves only on a match, so a caller can try one character and then another, as
    // the date-time parser does with a space and T.
    bool take(char16_t c)
    {
        if (m_i < m_s.size() && m_s[m_i] == c) {
            ++m_i;
            return true;
        }
        return false;
    }
    // Between `min` and `max` ASCII digits, as many as there are.
    std::optional<int> digits(int min, int max)
    {
        int value = 0;
        int n = 0;
        while (n < max && m_i < m_s.size() && m_s[m_i] >= u'0' && m_s[m_i] <= u'9') {
            value = value * 10 + (m_s[m_i].unicode() - u'0');
            ++m_i;
            ++n;
        }
        if (n < min)
            return std::nullopt;
        return value;
    }

private:
    static bool isBlank(QChar c) { return c.isSpace() || c == QChar(0xFEFF); }

    QStringView m_s;
    qsizetype m_i = 0;
};

struct Ymd {
    int year;
    int month;
    int day;
};

// The text may go on after the day, because a time can follow; the callers check what comes next.
// Month and day may have one digit, the year needs four.
std::optional<Ymd> readDate(Scanner& in)
{
    const auto y = in.digits(4, 4);
    if (!y || !in.take(u'-'))
        return std::nullopt;
    const auto m = in.digits(1, 2);
    if (!m || !in.take(u'-'))
        return std::nullopt;
    const auto d = in.digits(1, 2);
    if (!d)
        return std::nullopt;
    return Ymd{*y, *m, *d};
}

std::optional<QDateTime> build(Ymd date, int hour, int minute, int second)
{
    if (date.month < 1 || date.month > 12 || date.day < 1 || hour > 23 || minute > 59 || second > 59)
        return std::nullopt;
    // An impossible day (30 February, day 32) is an invalid QDate rather than a rollover.
    const QDate d(date.year, date.month, date.day);
    if (!d.isValid())
        return std::nullopt;
    return fromManila(utc(d, QTime(hour, minute, second)));
}

}  // namespace

// The result is for reading its date and time fields. It is marked UTC but is no longer the same
// instant, so shifting it twice or comparing it with real instants gives wrong answers.
QDateTime toManila(const QDateTime& t)
{
    return t.toUTC().addSecs(offsetSeconds);
}

// Only the fields of `wall` count, not its time zone. Milliseconds are dropped.
QDateTime fromManila(const QDateTime& wall)
{
    const QTime time = wall.time();
    return utc(wall.date(), QTime(time.hour(), time.minute(), time.second())).addSecs(-offsetSeconds);
}

// The day is chosen after the shift: with Manila eight hours ahead, 17:30 UTC on 1 May is already
// 2 May there, and that day starts at 16:00 UTC on 1 May.
QDateTime manilaDayStart(const QDateTime& t)
{
    return fromManila(utc(toManila(t).date(), QTime(0, 0)));
}

QDateTime manilaWeekStart(const QDateTime& t)
{
    // Qt numbers Monday as 1, so a Thursday, 4, steps back three days.
    const QDate day = toManila(t).date();
    // Manila has no daylight saving, so stepping back whole days is always exact.
    return fromManila(utc(day.addDays(-(day.dayOfWeek() - 1)), QTime(0, 0)));
}

QString _p2(int n)
{
    return QString::number(n).rightJustified(2, u'0');
}

QString fmtClock(const QDateTime& t)
{
    const QTime m = toManila(t).time();
    return _p2(m.hour()) + u':' + _p2(m.minute());
}

QString fmtDate(const QDateTime& t)
{
    const QDate m = toManila(t).date();
    return QString::number(m.year()) + u'-' + _p2(m.month()) + u'-' + _p2(m.day());
}

QString fmtDateTime(const QDateTime& t)
{
    return fmtDate(t) + u' ' + fmtClock(t);
}

QString fmtDayShort(const QDateTime& t)
{
    const QDate m = toManila(t).date();
    // An invalid date has day of week 0 and month 0, which would index before the start of both
    // name arrays.
    if (!m.isValid())
        return QString();
    return QLatin1String(weekdayNames[m.dayOfWeek() - 1]) + u' ' + QString::number(m.day()) + u' '
           + QLatin1String(monthNames[m.month() - 1]);
}

// Hours do not wrap at 24: 1500 minutes read "25:00".
QString fmtHm(int minutes)
{
    // Hours truncate and the minutes are the non-negative remainder.
    return _p2(minutes / 60) + u':' + _p2(((minutes % 60) + 60) % 60);
}

QString fmtAgo(const std::optional<QDateTime>& t, const QDateTime& now)
{
    if (!t)
        return QStringLiteral("never");
    // A time later than `now` gives a negative number and so reads "just now".
    const qint64 seconds = t->msecsTo(now) / 1000;
    if (seconds < 60)
        return QStringLiteral("just now");
    const qint64 minutes = seconds / 60;
    if (minutes < 60)
        return QString::number(minutes) + QStringLiteral(" min ago");
    const qint64 hours = minutes / 60;
    // Hours run up to 47 so that "1 d ago" never appears.
    if (hours < 48)
        return QString::number(hours) + QStringLiteral(" h ago");
    return QString::number(hours / 24) + QStringLiteral(" d ago");
}

// The result is minutes since midnight, 0 to 1439: "7:05" gives 7 * 60 + 5 = 425. Minutes need
// both digits, so "7:5" is refused.
std::optional<int> parseHm(QStringView s)
{
    Scanner in(s);
    in.skipBlanks();
    const auto hour = in.digits(1, 2);
    if (!hour || !in.take(u':'))
        return std::nullopt;
    const auto minute = in.digits(2, 2);
    if (!minute)
        return std::nullopt;
    in.skipBlanks();
    if (!in.atEnd() || *hour > 23 || *minute > 59)
        return std::nullopt;
    return *hour * 60 + *minute;
}

// Seconds may be left out and count as 0. Exactly one space or T stands between date and time.
std::optional<QDateTime> parseManilaDateTime(QStringView s)
{
    Scanner in(s);
    in.skipBlanks();
    const auto date = readDate(in);
    if (!date || !(in.take(u' ') || in.take(u'T')))
        return std::nullopt;
    const auto hour = in.digits(1, 2);
    if (!hour || !in.take(u':'))
        return std::nullopt;
    const auto minute = in.digits(2, 2);
    if (!minute)
        return std::nullopt;
    int second = 0;
    if (in.take(u':')) {
        const auto sec = in.digits(2, 2);
        if (!sec)
            return std::nullopt;
        second = *sec;
    }
    // Without this end check, "2024-05-01 10:30 pm" would be taken as 10:30.
    in.skipBlanks();
    if (!in.atEnd())
        return std::nullopt;
    return build(*date, *hour, *minute, second);
}

// A date stands for its midnight in Manila, so the UTC instant falls on the day before.
std::optional<QDateTime> parseManilaDate(QStringView s)
{
    Scanner in(s);
    in.skipBlanks();
    const auto date = readDate(in);
    if (!date)
        return std::nullopt;
    in.skipBlanks();
    if (!in.atEnd())
        return std::nullopt;
    return build(*date, 0, 0, 0);
}

}  // namespace manila
