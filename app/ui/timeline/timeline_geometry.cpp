/*
 * Converts between times and pixels for the timeline. Days are fixed steps of 24 hours from
 * m_from, and vertical positions are elapsed seconds scaled by the hour height. The object holds
 * only the window's start and length, so each result depends on those and the arguments alone.
 */
#include "ui/timeline/timeline_geometry.h"

#include <algorithm>
#include <cmath>

#include "util/manila.h"

namespace {
constexpr qint64 kDaySecs = 24 * 3600;
}

TimelineGeometry::TimelineGeometry(QDateTime from, int days)
    : m_from(std::move(from))
    , m_days(std::max(1, days))
{
}

QDateTime TimelineGeometry::dayStart(int i) const
{
    return m_from.addSecs(qint64(i) * kDaySecs);
}

int TimelineGeometry::columnOf(const QDateTime& t) const
{
    const qint64 secs = m_from.secsTo(t);
    // Tested before the division, which rounds towards zero and would put the hour before the
    // window in column 0.
    if (secs < 0)
        return -1;
    const qint64 day = secs / kDaySecs;
    return day < m_days ? int(day) : -1;
}

int TimelineGeometry::columnLeft(int i, int width) const
{
    const int shared = std::max(0, width - gutterWidth);
    // Multiplying before dividing makes the last edge exact: 1001 px over 7 days shares 953,
    // column 1 starts at 184 and column 7 at 1001.
    return gutterWidth + int(qint64(i) * shared / m_days);
}

qreal TimelineGeometry::y(const QDateTime& dayStart, const QDateTime& t) const
{
    return qreal(dayStart.secsTo(t)) / 3600.0 * hourHeight();
}

std::optional<TimelineGeometry::Block> TimelineGeometry::block(const QDateTime& dayStart, const QDateTime& start,
                                                               const QDateTime& end) const
{
    const QDateTime dayEnd = dayStart.addSecs(kDaySecs);
    if (!(end > dayStart && start < dayEnd))
        return std::nullopt;
    const qreal top = y(dayStart, std::max(start, dayStart));
    // Ten minutes at 60 px an hour span 10 px, are raised to 16 and drawn 15 high without times.
    const qreal span = std::clamp(y(dayStart, std::min(end, dayEnd)) - top, minBlockHeight, maxBlockHeight);
    return Block{top, span - 1, span - 1 >= timeLineFrom};
}

std::optional<TimelineGeometry::Band> TimelineGeometry::gap(const QDateTime& dayStart, const QDateTime& start,
                                                            const QDateTime& end) const
{
    const QDateTime dayEnd = dayStart.addSecs(kDaySecs);
    if (!(end > dayStart && start < dayEnd))
        return std::nullopt;
    const qreal top = y(dayStart, std::max(start, dayStart));
    const qreal height = std::clamp(y(dayStart, std::min(end, dayEnd)) - top, minGapHeight, maxGapHeight);
    return Band{top, height};
}

std::optional<qreal> TimelineGeometry::nowY(const QDateTime& dayStart, const QDateTime& now) const
{
    if (!(now > dayStart && now < dayStart.addSecs(kDaySecs)))
        return std::nullopt;
    return y(dayStart, now);
}

QDateTime TimelineGeometry::slotAt(const QDateTime& dayStart, qreal y) const
{
    const int slotCount = 24 * 60 / slotMinutes;
    // At 60 px an hour, y = 100 falls in slot 6, which is 01:30. Positions outside the column go
    // to the first or last slot.
    const int slot = std::clamp(int(std::floor(y / hourHeight() * 60 / slotMinutes)), 0, slotCount - 1);
    return dayStart.addSecs(qint64(slot) * slotMinutes * 60);
}

int TimelineGeometry::initialScroll(const QDateTime& now) const
{
    const int hour = manila::toManila(now).time().hour();
    return int(std::clamp(hour - 1, 0, 22) * hourHeight());
}

QString TimelineGeometry::hourLabel(int hour)
{
    return manila::_p2(hour) + QStringLiteral(":00");
}
