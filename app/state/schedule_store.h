#pragma once

#include <QDateTime>
#include <QList>
#include <QString>

#include "api/wire/schedule.h"
#include "state/base_store.h"
#include "state/clock.h"

// How much of the schedule the timeline shows at once.
enum class TimelineView { day, week };

// The schedule of one channel for one Manila day or week: its programmes and the
// stretches nothing covers. Only the answer to the latest reload started is kept, so
// answers that arrive out of order never show an older window.
class ScheduleStore : public BaseStore {
    Q_OBJECT
public:
    ScheduleStore(EpgApi* api, Clock clock, QObject* parent = nullptr);

    const QString& channelId() const { return m_channelId; }
    TimelineView view() const { return m_view; }
    // 00:00 Manila of the anchor day.
    const QDateTime& anchor() const { return m_anchor; }
    const QList<epg::Event>& events() const { return m_events; }
    const QList<epg::Gap>& gaps() const { return m_gaps; }

    QDateTime now() const { return m_clock(); }
    // The window [from, to): the anchor day, or the Monday-to-Sunday week holding it.
    QDateTime from() const;
    QDateTime to() const;
    int conflicts() const;

    static bool isOverride(const epg::Event& event);

    QCoro::Task<> reload(bool quiet = false);
    QCoro::Task<> setChannel(QString id);
    QCoro::Task<> setView(TimelineView view);
    // Moves the window by n days (day view) or n weeks (week view).
    QCoro::Task<> shift(int n);
    QCoro::Task<> today();

    QCoro::Task<epg::Event> create(epg::Event event, bool locked);
    QCoro::Task<epg::Event> update(epg::Event event, bool acknowledge);
    QCoro::Task<> remove(epg::Event event);
    QCoro::Task<epg::Event> setLock(epg::Event event, bool locked);

private:
    QCoro::Task<> fetch(quint64 generation, QString channelId, QDateTime from, QDateTime to);
    QCoro::Task<> reloadQuietly();

    Clock m_clock;
    QString m_channelId;
    TimelineView m_view = TimelineView::day;
    QDateTime m_anchor;
    QList<epg::Event> m_events;
    QList<epg::Gap> m_gaps;
};
