/*
 * Hands out the stores of the session's current workspace, or placeholder stores over a signed-out
 * API when there is none, so callers need no null check. It also turns the session's general
 * change signal into one that fires only when the workspace is a different one. Store pointers
 * taken earlier should then be fetched again.
 */
#include "state/workspace_scope.h"

#include "api/signed_out_api.h"
#include "state/audit_store.h"
#include "state/channels_store.h"
#include "state/import_store.h"
#include "state/patterns_store.h"
#include "state/review_store.h"
#include "state/schedule_store.h"
#include "state/scout_store.h"
#include "state/session_controller.h"
#include "state/sources_store.h"
#include "state/workspace.h"

namespace {

template <typename S>
std::unique_ptr<S> makeStore(EpgApi* api, SessionController*)
{
    return std::make_unique<S>(api);
}

// The schedule store also needs a clock. It takes the session's, so both agree on the time, and
// the system clock when there is no session.
template <>
std::unique_ptr<ScheduleStore> makeStore<ScheduleStore>(EpgApi* api, SessionController* session)
{
    return std::make_unique<ScheduleStore>(api, session ? session->clock() : systemClock());
}

}  // namespace

WorkspaceScope::WorkspaceScope(SessionController* session, QObject* parent)
    : QObject(parent)
    , m_session(session)
    , m_current(session ? session->workspace() : nullptr)
{
    if (!session)
        return;
    connect(session, &SessionController::changed, this, [this] {
        Workspace* now = m_session ? m_session->workspace() : nullptr;
        // The session's signal does not say what changed, so comparing pointers filters out
        // changes that leave the workspace in place.
        if (now == m_current.data())
            return;
        m_current = now;
        if (!m_disposed)
            emit changed();
    });
}

WorkspaceScope::~WorkspaceScope()
{
    dispose();
}

template <typename S>
S* WorkspaceScope::pick(S* (Workspace::*fromWorkspace)() const, std::unique_ptr<S>& placeholder)
{
    // Asks the session rather than the remembered pointer, so the answer is right even before the
    // change signal has reached this object.
    if (Workspace* workspace = m_session ? m_session->workspace() : nullptr)
        return (workspace->*fromWorkspace)();
    // Built on first need and then kept, so repeated calls while signed out return the same store,
    // as does a later sign-out. All placeholders share one API.
    if (!placeholder) {
        if (!m_signedOutApi)
            m_signedOutApi = std::make_unique<SignedOutApi>();
        placeholder = makeStore<S>(m_signedOutApi.get(), m_session.data());
        // After disposal callers still get a store rather than null, but one that is already
        // disposed.
        if (m_disposed)
            placeholder->dispose();
    }
    return placeholder.get();
}

ChannelsStore* WorkspaceScope::channels()
{
    return pick(&Workspace::channels, m_channels);
}
ScheduleStore* WorkspaceScope::schedule()
{
    return pick(&Workspace::schedule, m_schedule);
}
ReviewStore* WorkspaceScope::review()
{
    return pick(&Workspace::review, m_review);
}
SourcesStore* WorkspaceScope::sources()
{
    return pick(&Workspace::sources, m_sources);
}
ScoutStore* WorkspaceScope::scout()
{
    return pick(&Workspace::scout, m_scout);
}
ImportStore* WorkspaceScope::imports()
{
    return pick(&Workspace::imports, m_imports);
}
PatternsStore* WorkspaceScope::patterns()
{
    return pick(&Workspace::patterns, m_patterns);
}
AuditStore* WorkspaceScope::audit()
{
    return pick(&Workspace::audit, m_audit);
}

void WorkspaceScope::dispose()
{
    if (m_disposed)
        return;
    m_disposed = true;
    // Only placeholders that were actually created are disposed. The workspace's stores belong to
    // the workspace, which disposes them itself. The list type is spelled out because the pointers
    // differ in type and must convert to the common base.
    for (BaseStore* store :
         std::initializer_list<BaseStore*>{m_channels.get(), m_schedule.get(), m_review.get(), m_sources.get(),
                                           m_scout.get(), m_imports.get(), m_patterns.get(), m_audit.get()}) {
        if (store)
            store->dispose();
    }
    disconnect(this, &WorkspaceScope::changed, nullptr, nullptr);
}
