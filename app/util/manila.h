#pragma once

#include <optional>

#include <QDateTime>
#include <QString>
#include <QStringView>

// Manila time. Every time the console shows or accepts is Manila wall time, a fixed
// UTC+8 with no daylight saving. Instants are UTC QDateTimes; a "Manila wall clock" is
// also a UTC-flagged QDateTime whose fields read as Manila local time. Nothing here looks
// at the machine's own time zone.
namespace manila {

inline constexpr int offsetSeconds = 8 * 3600;

// The instant as a Manila wall clock (UTC plus 8 hours, still flagged UTC).
QDateTime toManila(const QDateTime& t);
// The instant of a Manila wall clock; milliseconds are dropped.
QDateTime fromManila(const QDateTime& wall);
// 00:00 Manila of the Manila day that holds `t`.
QDateTime manilaDayStart(const QDateTime& t);
// 00:00 Manila of the Monday of the Manila week that holds `t`.
QDateTime manilaWeekStart(const QDateTime& t);

// Decimal text padded with "0" to at least two characters.
QString _p2(int n);
QString fmtClock(const QDateTime& t);  // 06:00
QString fmtDate(const QDateTime& t);  // 2026-11-18
QString fmtDateTime(const QDateTime& t);  // 2026-11-18 06:00
QString fmtDayShort(const QDateTime& t);  // Wed 18 Nov
QString fmtHm(int minutes);  // minutes of day as HH:MM, no wrap at 24 h
// Relative age against a `now` the caller read once for the whole list.
QString fmtAgo(const std::optional<QDateTime>& t, const QDateTime& now);

// H:MM or HH:MM, blanks around allowed: minutes of day, or absent.
std::optional<int> parseHm(QStringView s);
// YYYY-M-D: the instant of 00:00 Manila that day, or absent.
std::optional<QDateTime> parseManilaDate(QStringView s);
// YYYY-M-D H:MM[:SS] with a space or "T" between date and time, in Manila time.
std::optional<QDateTime> parseManilaDateTime(QStringView s);

}  // namespace manila
