#pragma once

#include <memory>

#include <QObject>
#include <QStringList>
#include <QTimer>

#include <qcoro/qcorotask.h>

#include "api/wire/watch.h"
#include "state/clock.h"

class SessionApi;
class ChannelsStore;
class ScheduleStore;
class ReviewStore;
class SourcesStore;
class ScoutStore;
class ImportStore;
class PatternsStore;
class AuditStore;
class WatchController;

// The stores of one signed-in session over one API, and the change watcher that keeps
// them current. Change events are collected for 200 ms and then turned into quiet
// reloads of the stores that show such objects.
class Workspace : public QObject {
    Q_OBJECT
public:
    static constexpr int flushDelayMs = 200;

    Workspace(std::unique_ptr<SessionApi> api, Clock clock, QObject* parent = nullptr);
    ~Workspace() override;

    SessionApi* api() const { return m_api.get(); }
    ChannelsStore* channels() const { return m_channels.get(); }
    ScheduleStore* schedule() const { return m_schedule.get(); }
    ReviewStore* review() const { return m_review.get(); }
    SourcesStore* sources() const { return m_sources.get(); }
    ScoutStore* scout() const { return m_scout.get(); }
    ImportStore* imports() const { return m_imports.get(); }
    PatternsStore* patterns() const { return m_patterns.get(); }
    AuditStore* audit() const { return m_audit.get(); }
    // Its status is what the sidebar footer shows.
    WatchController* watcher() const { return m_watcher.get(); }

    // Object types changed since the last flush, in the order they first came.
    const QStringList& pending() const { return m_pending; }
    bool disposed() const { return m_disposed; }

    void start();
    // Stops the watcher, disposes the stores, then closes the API. Never waits for the
    // network.
    void dispose();

private:
    void changed(const epg::ChangeEvent& event);
    QCoro::Task<> ready();
    QCoro::Task<> flush();

    std::unique_ptr<SessionApi> m_api;
    std::unique_ptr<ChannelsStore> m_channels;
    std::unique_ptr<ScheduleStore> m_schedule;
    std::unique_ptr<ReviewStore> m_review;
    std::unique_ptr<SourcesStore> m_sources;
    std::unique_ptr<ScoutStore> m_scout;
    std::unique_ptr<ImportStore> m_imports;
    std::unique_ptr<PatternsStore> m_patterns;
    std::unique_ptr<AuditStore> m_audit;
    std::unique_ptr<WatchController> m_watcher;
    QStringList m_pending;
    QTimer m_flushTimer;
    bool m_disposed = false;
};
