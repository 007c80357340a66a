#pragma once

#include <cstdint>

// Calendar dates and times of day to Unix seconds (proleptic Gregorian, UTC), shared by
// the feed formats' time parsers.
namespace tavrel::server {

// Days since 1970-01-01.
inline int64_t daysFromCivil(int64_t y, int m, int d)
{
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yoe = y - era * 400;
    const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

inline int daysInMonth(int64_t y, int m)
{
    static constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    return m == 2 && leap ? 29 : days[m - 1];
}

inline bool validCivilTime(int64_t y, int m, int d, int hour, int minute, int second)
{
    return m >= 1 && m <= 12 && d >= 1 && d <= daysInMonth(y, m) && hour >= 0 && hour <= 23 && minute >= 0
           && minute <= 59 && second >= 0 && second <= 59;
}

inline int64_t civilSeconds(int64_t y, int m, int d, int hour, int minute, int second)
{
    return daysFromCivil(y, m, d) * 86400 + hour * 3600 + minute * 60 + second;
}

}  // namespace tavrel::server
