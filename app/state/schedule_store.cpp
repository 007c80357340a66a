/*
 * Holds the events and gaps of one channel for a window worked out from an anchor day and a view.
 * Changing the channel, view or anchor ends in a reload, which fixes the window and hands it to
 * fetch. Successful writes are followed by a quiet reload instead of a change to the local lists.
 */
#include "state/schedule_store.h"

#include <algorithm>

#include "api/epg_api.h"
#include "util/manila.h"
#include "util/std_string.h"

namespace {
constexpr qint64 kDay = 24 * 3600;
}

// The anchor is read through m_clock because the parameter has already been moved from; this needs
// m_clock to be declared before m_anchor.
ScheduleStore::ScheduleStore(EpgApi* api, Clock clock, QObject* parent)
    : BaseStore(api, parent)
    , m_clock(std::move(clock))
    , m_anchor(manila::manilaDayStart(m_clock()))
{
}

// The week start is derived and m_anchor itself stays put, so going from week view back to day
// view shows the same day again.
QDateTime ScheduleStore::from() const
{
    return m_view == TimelineView::week ? manila::manilaWeekStart(m_anchor) : m_anchor;
}

QDateTime ScheduleStore::to() const
{
    // Manila has no daylight saving, so a day is always 24 h.
    return from().addSecs(m_view == TimelineView::week ? 7 * kDay : kDay);
}

// Counts flagged events, not pairs: two events that clash with each other count as two if both are
// flagged.
int ScheduleStore::conflicts() const
{
    return int(std::count_if(m_events.begin(), m_events.end(), [](const epg::Event& e) { return e.conflict(); }));
}

bool ScheduleStore::isOverride(const epg::Event& event)
{
    return event.layer() == epg::LAYER_OVERRIDE;
}

QCoro::Task<> ScheduleStore::reload(bool quiet)
{
    if (m_channelId.isEmpty())
        return nothing();
    // Channel and window are copied now, since the members may change while the request is out.
    const QString channelId = m_channelId;
    const QDateTime from = this->from();
    const QDateTime to = this->to();
    return load([this, channelId, from, to](quint64 generation) { return fetch(generation, channelId, from, to); },
                quiet);
}

QCoro::Task<> ScheduleStore::fetch(quint64 generation, QString channelId, QDateTime from, QDateTime to)
{
    QPointer<BaseStore> self(this);
    auto response = co_await api()->getSchedule(channelId, from, to);
    if (!alive(self) || !isLatestLoad(generation))
        co_return;
    m_events = QList<epg::Event>(response.events().begin(), response.events().end());
    m_gaps = QList<epg::Gap>(response.gaps().begin(), response.gaps().end());
}

QCoro::Task<> ScheduleStore::reloadQuietly()
{
    return reload(true);
}

// Empties both lists and notifies first, so the old channel's programmes are not shown under the
// new id.
QCoro::Task<> ScheduleStore::setChannel(QString id)
{
    m_channelId = std::move(id);
    m_events.clear();
    m_gaps.clear();
    setLoaded(false);
    notifyListeners();
    return reload();
}

QCoro::Task<> ScheduleStore::setView(TimelineView view)
{
    m_view = view;
    return reload();
}

// In day view -1 moves the anchor back 86400 seconds; in week view 2 moves it on by 14 days.
QCoro::Task<> ScheduleStore::shift(int n)
{
    m_anchor = m_anchor.addSecs(qint64(n) * (m_view == TimelineView::week ? 7 * kDay : kDay));
    return reload();
}

QCoro::Task<> ScheduleStore::today()
{
    // The clock is read again, so a window left open past midnight lands on the new day.
    m_anchor = manila::manilaDayStart(m_clock());
    return reload();
}

QCoro::Task<epg::Event> ScheduleStore::create(epg::Event event, bool locked)
{
    QPointer<BaseStore> self(this);
    auto created = co_await act(api()->createEvent(event, locked));
    // Reached only when the write went through; an exception leaves the lists as they were.
    if (alive(self))
        co_await reloadQuietly();
    co_return created;
}

QCoro::Task<epg::Event> ScheduleStore::update(epg::Event event, bool acknowledge)
{
    QPointer<BaseStore> self(this);
    const qint64 version = event.version();
    auto updated = co_await act(api()->updateEvent(event, version, acknowledge));
    if (alive(self))
        co_await reloadQuietly();
    co_return updated;
}

QCoro::Task<> ScheduleStore::remove(epg::Event event)
{
    QPointer<BaseStore> self(this);
    co_await act(api()->deleteEvent(qstr(event.id()), event.version()));
    if (alive(self))
        co_await reloadQuietly();
}

QCoro::Task<epg::Event> ScheduleStore::setLock(epg::Event event, bool locked)
{
    QPointer<BaseStore> self(this);
    auto updated = co_await act(api()->setLock(qstr(event.id()), locked, event.version()));
    if (alive(self))
        co_await reloadQuietly();
    co_return updated;
}
