/*
 * Turns a zone name into a WallZone, and a date with minutes into Unix seconds. parse tries Manila
 * first, then a fixed offset, then Qt's zone database. A fixed offset leaves m_zone invalid, and
 * instant tests that to choose plain arithmetic over Qt's rules for the date.
 */
#include "guide/wall_zone.h"

#include <QDateTime>

namespace tavrel::server {

namespace {

constexpr int kManilaOffset = 8 * 3600;
constexpr int64_t kDay = 24 * 3600;
constexpr int64_t kJulianDayOfEpoch = 2440588;

// Takes 0 to 14 hours and 0 to 59 minutes after a sign: "GMT-03:30" gives -(3 * 3600 + 30 * 60) =
// -12600. "+800" is refused, as three digits without a colon all count as hours.
std::optional<int> fixedOffset(QStringView s)
{
    if (s == u"Z" || s == u"UTC" || s == u"GMT")
        return 0;
    if (s.startsWith(u"UTC") || s.startsWith(u"GMT"))
        s = s.mid(3);
    if (s.size() < 2 || (s[0] != u'+' && s[0] != u'-'))
        return std::nullopt;
    const int sign = s[0] == u'-' ? -1 : 1;
    s = s.mid(1);
    QStringView hours = s, minutes;
    if (const auto colon = s.indexOf(u':'); colon >= 0) {
        hours = s.left(colon);
        minutes = s.mid(colon + 1);
        if (minutes.size() != 2)
            return std::nullopt;
    } else if (s.size() == 4) {
        hours = s.left(2);
        minutes = s.mid(2);
    }
    bool okH = false, okM = true;
    const int h = hours.size() <= 2 ? hours.toInt(&okH) : -1;
    const int m = minutes.isEmpty() ? 0 : minutes.toInt(&okM);
    if (!okH || !okM || h < 0 || h > 14 || m < 0 || m > 59)
        return std::nullopt;
    return sign * (h * 3600 + m * 60);
}

}  // namespace

std::optional<WallZone> WallZone::parse(QStringView name)
{
    // Manila has kept UTC+8 without daylight saving since 1978.
    if (name.isEmpty() || name == u"Asia/Manila")
        return WallZone(kManilaOffset);
    if (const auto offset = fixedOffset(name))
        return WallZone(*offset);
    QTimeZone zone(name.toUtf8());
    if (!zone.isValid())
        return std::nullopt;
    return WallZone(std::move(zone));
}

int64_t WallZone::instant(QDate date, int minutes) const
{
    // On Manila's clock, 1970-01-01 at 480 minutes is 0 + 28800 - 28800 = 0.
    if (!m_zone.isValid())
        return (date.toJulianDay() - kJulianDayOfEpoch) * kDay + int64_t(minutes) * 60 - m_offset;
    return QDateTime(date, QTime(minutes / 60, minutes % 60), m_zone).toSecsSinceEpoch();
}

}  // namespace tavrel::server
