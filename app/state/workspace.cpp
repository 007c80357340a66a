/*
 * Builds the stores and the watcher of one session over a shared API and routes the watcher's
 * callbacks into reloads. A change event only notes its object type and arms a timer; when that
 * fires, flush reloads the stores concerned. A READY skips the timer and reloads whatever is in
 * use. Disposal runs once and ends all of this in a fixed order.
 */
#include "state/workspace.h"

#include <vector>

#include <QPointer>

#include "api/session_api.h"
#include "state/audit_store.h"
#include "state/channels_store.h"
#include "state/import_store.h"
#include "state/patterns_store.h"
#include "state/review_store.h"
#include "state/schedule_store.h"
#include "state/scout_store.h"
#include "state/sources_store.h"
#include "state/watch_controller.h"
#include "util/std_string.h"

// The stores and the watcher hold the API as a raw pointer. It is declared before them in the
// class, so it is destroyed after them; keep that order.
Workspace::Workspace(std::unique_ptr<SessionApi> api, Clock clock, QObject* parent)
    : QObject(parent)
    , m_api(std::move(api))
    , m_channels(std::make_unique<ChannelsStore>(m_api.get()))
    , m_schedule(std::make_unique<ScheduleStore>(m_api.get(), std::move(clock)))
    , m_review(std::make_unique<ReviewStore>(m_api.get()))
    , m_sources(std::make_unique<SourcesStore>(m_api.get()))
    , m_scout(std::make_unique<ScoutStore>(m_api.get()))
    , m_imports(std::make_unique<ImportStore>(m_api.get()))
    , m_patterns(std::make_unique<PatternsStore>(m_api.get()))
    , m_audit(std::make_unique<AuditStore>(m_api.get()))
    , m_watcher(std::make_unique<WatchController>(
          m_api.get(), [this](const epg::ChangeEvent& event) { changed(event); }, [this] { ready(); }))
{
    m_flushTimer.setSingleShot(true);
    m_flushTimer.setInterval(flushDelayMs);
    connect(&m_flushTimer, &QTimer::timeout, this, [this] { flush(); });
}

Workspace::~Workspace()
{
    if (!m_disposed)
        dispose();
}

void Workspace::start()
{
    // Once disposed, the API is closed, so the watcher must not be started again.
    if (!m_disposed)
        m_watcher->start();
}

void Workspace::dispose()
{
    if (m_disposed)
        return;
    // Set before anything else, so a listener that reacts to the watcher's last signal by calling
    // dispose again returns at once.
    m_disposed = true;
    m_flushTimer.stop();
    m_watcher->stop();
    // Cut only after the stop, so listeners still hear the change to the stopped status.
    disconnect(m_watcher.get(), nullptr, nullptr, nullptr);
    m_channels->dispose();
    m_schedule->dispose();
    m_review->dispose();
    m_sources->dispose();
    m_scout->dispose();
    m_imports->dispose();
    m_patterns->dispose();
    m_audit->dispose();
    // Closed last, when the watcher and the stores that use it have been shut down.
    m_api->close();
}

void Workspace::changed(const epg::ChangeEvent& event)
{
    const QString type = qstr(event.object_type());
    if (!m_pending.contains(type))
        m_pending.append(type);
    // A running timer is not restarted, so steady events cannot put the flush off: events at 0, 50
    // and 150 ms share one flush at about 200 ms.
    if (!m_flushTimer.isActive())
        m_flushTimer.start();
}

// Runs after each READY, reconnects included, to catch up on changes made while no stream was
// live. Channels and review always reload, quietly once loaded; the other stores reload only if
// they have a channel, loaded data or entries.
QCoro::Task<> Workspace::ready()
{
    QPointer<Workspace> self(this);
    std::vector<QCoro::Task<>> reloads;
    reloads.push_back(m_channels->reload(m_channels->loaded()));
    reloads.push_back(m_review->reload(m_review->loaded()));
    if (!m_schedule->channelId().isEmpty())
        reloads.push_back(m_schedule->reload(true));
    if (!m_sources->channelId().isEmpty())
        reloads.push_back(m_sources->reload(true));
    if (!m_patterns->channelId().isEmpty())
        reloads.push_back(m_patterns->reload(true));
    if (m_imports->loaded())
        reloads.push_back(m_imports->reloadBatches(true));
    if (m_scout->loaded())
        reloads.push_back(m_scout->reloadRuns(true));
    if (!m_audit->entries().isEmpty())
        reloads.push_back(m_audit->reload());
    // The reloads are already under way when collected, so awaiting them in turn does not run them
    // one after another. The loop touches only locals, which live in the coroutine frame.
    for (auto& reload : reloads)
        co_await std::move(reload);
}

QCoro::Task<> Workspace::flush()
{
    QPointer<Workspace> self(this);
    // Taking the list leaves an empty one behind, so events that arrive during the awaits below
    // gather for a flush of their own.
    const QStringList types = std::exchange(m_pending, {});
    const bool scheduleOpen = !m_schedule->channelId().isEmpty();
    std::vector<QCoro::Task<>> reloads;
    // Each type maps to the stores that show it. A batch, for example, reloads the imports if
    // loaded, the channels, and the schedule if a channel is chosen there. An unknown type reloads
    // nothing here but still leads to the audit reload below.
    for (const QString& type : types) {
        if (type == QLatin1String("channel")) {
            reloads.push_back(m_channels->reload(true));
        } else if (type == QLatin1String("event")) {
            if (scheduleOpen)
                reloads.push_back(m_schedule->reload(true));
            reloads.push_back(m_channels->reload(true));
        } else if (type == QLatin1String("revision")) {
            reloads.push_back(m_review->reload(true));
            reloads.push_back(m_channels->reload(true));
            if (scheduleOpen)
                reloads.push_back(m_schedule->reload(true));
        } else if (type == QLatin1String("batch")) {
            if (m_imports->loaded())
                reloads.push_back(m_imports->reloadBatches(true));
            reloads.push_back(m_channels->reload(true));
            if (scheduleOpen)
                reloads.push_back(m_schedule->reload(true));
        } else if (type == QLatin1String("pattern")) {
            if (!m_patterns->channelId().isEmpty())
                reloads.push_back(m_patterns->reload(true));
            if (scheduleOpen)
                reloads.push_back(m_schedule->reload(true));
        } else if (type == QLatin1String("source")) {
            if (!m_sources->channelId().isEmpty())
                reloads.push_back(m_sources->reload(true));
            reloads.push_back(m_channels->reload(true));
        } else if (type == QLatin1String("proposal")) {
            if (!m_sources->channelId().isEmpty())
                reloads.push_back(m_sources->reload(true));
            reloads.push_back(m_scout->refreshCandidates());
        } else if (type == QLatin1String("scout_run")) {
            if (m_scout->loaded())
                reloads.push_back(m_scout->reloadRuns(true));
        }
    }
    for (auto& reload : reloads)
        co_await std::move(reload);
    // The workspace may have been destroyed or disposed during the awaits, so this check must come
    // before any member is used again.
    if (!self || self->m_disposed)
        co_return;
    // The audit list follows changes of every type, but only once it has entries to bring up to
    // date.
    if (!m_audit->entries().isEmpty())
        co_await m_audit->reload();
}
