#pragma once

#include <memory>

#include <QObject>
#include <QPointer>

class EpgApi;
class SessionController;
class Workspace;
class ChannelsStore;
class ScheduleStore;
class ReviewStore;
class SourcesStore;
class ScoutStore;
class ImportStore;
class PatternsStore;
class AuditStore;

// Hands the current stores to the screens: the open workspace's while signed in, else
// placeholder stores over an API that answers every call with "Sign in first.", made on
// first use and kept until the scope is disposed. `changed` fires when the store objects
// are replaced (a session opened or closed).
class WorkspaceScope : public QObject {
    Q_OBJECT
public:
    explicit WorkspaceScope(SessionController* session, QObject* parent = nullptr);
    ~WorkspaceScope() override;

    ChannelsStore* channels();
    ScheduleStore* schedule();
    ReviewStore* review();
    SourcesStore* sources();
    ScoutStore* scout();
    ImportStore* imports();
    PatternsStore* patterns();
    AuditStore* audit();

    void dispose();

signals:
    void changed();

private:
    template <typename S>
    S* pick(S* (Workspace::*fromWorkspace)() const, std::unique_ptr<S>& placeholder);

    QPointer<SessionController> m_session;
    QPointer<Workspace> m_current;
    std::unique_ptr<EpgApi> m_signedOutApi;
    std::unique_ptr<ChannelsStore> m_channels;
    std::unique_ptr<ScheduleStore> m_schedule;
    std::unique_ptr<ReviewStore> m_review;
    std::unique_ptr<SourcesStore> m_sources;
    std::unique_ptr<ScoutStore> m_scout;
    std::unique_ptr<ImportStore> m_imports;
    std::unique_ptr<PatternsStore> m_patterns;
    std::unique_ptr<AuditStore> m_audit;
    bool m_disposed = false;
};
