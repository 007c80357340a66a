#pragma once

#include <functional>

#include <QDateTime>
#include <QList>
#include <QWidget>

#include "api/wire/schedule.h"
#include "ui/timeline/timeline_geometry.h"

class DayColumn;
class HourGutter;
class QScrollArea;
class TimelineHeader;

// The calendar grid of one window: the day names, then a scrolling area with the hour
// gutter and one painted column per day. It is made anew when the window moves (so it
// opens scrolled to an hour before now again) and takes new programmes in place.
class TimelineGrid : public QWidget {
    Q_OBJECT
public:
    TimelineGrid(QDateTime from, int days, QDateTime now, QWidget* parent = nullptr);

    void setContent(const QList<epg::Event>& events, const QList<epg::Gap>& gaps, const QDateTime& now,
                    const QString& focusId);
    void setOnOpenEvent(std::function<void(const epg::Event&)> onOpenEvent);
    // Absent for users who may not change the guide.
    void setOnCreateAt(std::function<void(QDateTime)> onCreateAt);

    const TimelineGeometry& geometry() const { return m_geometry; }
    TimelineHeader* header() const { return m_header; }
    QScrollArea* scrollArea() const { return m_scroll; }
    HourGutter* gutter() const { return m_gutter; }
    DayColumn* column(int i) const { return m_columns.at(i); }
    int initialScroll() const { return m_initialScroll; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void layoutBody();

    TimelineGeometry m_geometry;
    TimelineHeader* m_header;
    QScrollArea* m_scroll;
    QWidget* m_body;
    HourGutter* m_gutter;
    QList<DayColumn*> m_columns;
    int m_initialScroll;
    bool m_scrollPending = true;
};
