#pragma once

#include <cstdint>
#include <optional>

#include <QDate>
#include <QStringView>
#include <QTimeZone>

namespace tavrel::server {

// The time zone that wall-clock times of an import file or a weekly pattern are read in:
// an IANA name or a fixed offset.
class WallZone {
public:
    // Empty is Asia/Manila. Fixed offsets: "+08:00", "+0800", "+8", "UTC+8", "GMT-03:30",
    // "UTC", "Z". Nothing when the name is neither an IANA zone nor an offset.
    static std::optional<WallZone> parse(QStringView name);

    // Unix seconds of `minutes` after midnight of `date` on this zone's wall clock.
    int64_t instant(QDate date, int minutes) const;

private:
    explicit WallZone(int offsetSeconds)
        : m_offset(offsetSeconds)
    {
    }
    explicit WallZone(QTimeZone zone)
        : m_zone(std::move(zone))
    {
    }

    int m_offset = 0;
    QTimeZone m_zone;  // invalid for a fixed offset
};

}  // namespace tavrel::server
