#pragma once

#include <optional>

#include <QDateTime>
#include <QString>

// Where things go in the timeline grid, with no widget involved: one column per Manila
// day, time running downwards at a fixed height per hour. Vertical positions are in
// pixels from the top of a day column.
class TimelineGeometry {
public:
    static constexpr int headerHeight = 26;
    static constexpr int gutterWidth = 48;
    static constexpr int slotMinutes = 15;
    static constexpr qreal minBlockHeight = 16;  // before the 1 px gap between blocks
    static constexpr qreal maxBlockHeight = 100000;
    static constexpr qreal minGapHeight = 2;
    static constexpr qreal maxGapHeight = 100000;
    static constexpr qreal timeLineFrom = 34;  // visible block height that shows the times
    static constexpr qreal blockInset = 2;
    static constexpr qreal nowLineThickness = 2;

    TimelineGeometry(QDateTime from, int days);

    int days() const { return m_days; }
    const QDateTime& from() const { return m_from; }
    // 60 px for a single day, 42 px when several days share the width.
    qreal hourHeight() const { return m_days > 1 ? 42 : 60; }
    qreal columnHeight() const { return 24 * hourHeight(); }
    // Manila has no daylight saving, so day i always starts at 00:00 Manila.
    QDateTime dayStart(int i) const;
    // The column of the Manila day that holds `t`, or -1 when the window does not.
    int columnOf(const QDateTime& t) const;

    // Left edge of column i in a grid `width` px wide: the gutter, then equal shares of
    // the rest (column i ends where column i + 1 starts). i == days gives the right edge.
    int columnLeft(int i, int width) const;

    // Whole seconds from the day's start to `t`, in pixels.
    qreal y(const QDateTime& dayStart, const QDateTime& t) const;

    struct Block {
        qreal top;
        qreal height;  // drawn height: the span (at least 16 px) less the 1 px gap
        bool showsTimes;  // tall enough for the start - end line
    };
    // A programme's block in the day, or none when it does not overlap the day. A
    // programme that crosses midnight gets a block in each day it touches.
    std::optional<Block> block(const QDateTime& dayStart, const QDateTime& start, const QDateTime& end) const;

    struct Band {
        qreal top;
        qreal height;
    };
    // An uncovered stretch clipped to the day, or none when it does not overlap the day.
    std::optional<Band> gap(const QDateTime& dayStart, const QDateTime& start, const QDateTime& end) const;

    // Where the now line goes, when `now` lies strictly inside the day.
    std::optional<qreal> nowY(const QDateTime& dayStart, const QDateTime& now) const;

    // The start of the 15-minute slot under a click `y` pixels below the column's top.
    QDateTime slotAt(const QDateTime& dayStart, qreal y) const;

    // The first scroll position: an hour before now, kept between the top and 22:00.
    int initialScroll(const QDateTime& now) const;

    // "01:00" … "23:00" for the hour gutter.
    static QString hourLabel(int hour);

private:
    QDateTime m_from;
    int m_days;
};
