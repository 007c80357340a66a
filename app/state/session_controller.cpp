/*
 * Takes the console from a stored token or typed credentials to an open workspace, and back.
 * restore and signIn both lead to open, which builds the workspace and starts it; expiry and
 * sign-out both lead to close, which lets it go and clears the stored session. open and close
 * raise m_sessionSerial, by which remember sees whether the session it wrote is still the current
 * one. Coroutines copy what they need into their frames, because the controller may be deleted
 * while they wait.
 */
#include "state/session_controller.h"

#include <exception>
#include <variant>

#include <QPointer>

#include <qcoro/qcorotimer.h>

#include "api/attempt.h"
#include "api/session_api.h"
#include "state/session_store.h"
#include "state/watch_controller.h"
#include "state/workspace.h"
#include "util/std_string.h"

namespace {

// A workspace may be let go from inside one of its own callbacks (the watcher reporting
// expiry), so it is deleted from the event loop, never on the spot.
void deleteWorkspaceLater(Workspace* workspace)
{
    if (workspace) {
        // dispose runs at once; only the deletion waits for the event loop.
        workspace->dispose();
        workspace->deleteLater();
    }
}

// Expects a restricted or refused result, since std::get throws for anything else; signIn deals
// with success and an unavailable service before it calls this.
ApiError identityError(const IdentityResult& result)
{
    if (std::holds_alternative<IdentityRestricted>(result)) {
        return ApiError(StatusCode::failedPrecondition,
                        QStringLiteral("Finish your first sign-in in Gatrell (new password and second factor), "
                                       "then sign in here."));
    }
    const auto& refused = std::get<IdentityRefused>(result);
    return refused.secondFactorRequired ? ApiError::secondFactorRequired()
                                        : ApiError(StatusCode::unauthenticated, refused.message);
}

}  // namespace

// The deleter given to m_workspace goes along when the pointer is moved, so a workspace let go by
// reset, by close or by the destructor is disposed and deleted later in the same way.
SessionController::SessionController(SessionApiFactory createApi, std::shared_ptr<SessionStore> store,
                                     IdentitySignIn identity, Clock clock, QObject* parent)
    : QObject(parent)
    , m_createApi(std::move(createApi))
    , m_store(std::move(store))
    , m_identity(std::move(identity))
    , m_clock(std::move(clock))
    , m_workspace(nullptr, deleteWorkspaceLater)
{
}

SessionController::~SessionController() = default;

// Without a user the role set is empty, so canChange is false.
Permissions SessionController::permissions() const
{
    return m_user ? Permissions::of(*m_user) : Permissions();
}

std::unique_ptr<SessionApi> SessionController::createApi()
{
    // The callback may outlive the controller; the guarded pointer then turns a late expiry report
    // into nothing.
    QPointer<SessionController> self(this);
    return m_createApi([self] {
        if (self)
            self->expired();
    });
}

QCoro::Task<> SessionController::restore()
{
    QPointer<SessionController> self(this);
    // Shared ownership keeps the store alive for this coroutine even if the controller goes.
    std::shared_ptr<SessionStore> store = m_store;
    m_restoring = true;
    m_stopRestoring = false;
    notifyListeners();
    std::exception_ptr unexpected;
    try {
        const std::optional<SavedSession> saved = co_await store->read();
        if (saved && self) {
            // Set before the token is tried, so the name is known even when the token is refused.
            m_lastUsername = saved->username;
            // Each round uses a fresh api object. Success, a refused token, a required update or a
            // stop ends the loop; other failures wait and go round again.
            while (self && !m_stopRestoring) {
                std::unique_ptr<SessionApi> api = createApi();
                api->setToken(saved->token);
                QCoro::Task<Attempt<console::User>> asking = attempt(api->whoAmI());
                Attempt<console::User> user = co_await std::move(asking);
                // A console that is closing, or a person who chose to sign in again,
                // keeps the stored session: only the server's refusal drops it.
                if (!self || m_stopRestoring) {
                    api->close();
                    break;
                }
                if (user.ok()) {
                    // Set ahead of open, which notifies listeners.
                    m_viaIdentity = saved->identity;
                    m_restoreProblem.reset();
                    open(std::move(api), std::move(*user.value));
                    // open resets this flag, so it has to be set afterwards. The session came from
                    // the store and needs no new write.
                    m_remembered = true;
                    break;
                }
                api->close();
                const ApiError& failure = *user.error;
                if (failure.is(StatusCode::unauthenticated)) {
                    // A token the server no longer accepts is forgotten without a notice.
                    co_await store->clear();
                    break;
                }
                // A refusal of this build says nothing about the token, which stays for
                // the updated console; the updater tells the person what to do.
                if (failure.isUpdateRequired())
                    break;
                // Offline or timed out: the token may well be good; try again shortly.
                m_restoreProblem = failure.message();
                notifyListeners();
                // The loop condition checks the controller and the stop flag again after the
                // pause.
                co_await QCoro::sleepFor(std::chrono::milliseconds(m_restoreRetryMs));
            }
        }
    } catch (...) {
        // Held back so that the restoring state is cleared first; thrown directly, it would leave
        // m_restoring set.
        unexpected = std::current_exception();
    }
    if (self) {
        m_restoring = false;
        m_restoreProblem.reset();
        notifyListeners();
    }
    if (unexpected)
        std::rethrow_exception(unexpected);
}

// Doesn't cancel a request that is out: restore sees the flag when it resumes and closes its api.
// m_restoring is cleared here so that listeners needn't wait for that.
void SessionController::stopRestoring()
{
    if (!m_restoring)
        return;
    m_stopRestoring = true;
    m_restoring = false;
    m_restoreProblem.reset();
    notifyListeners();
}

QCoro::Task<> SessionController::signIn(QString username, QString password, QString totp)
{
    QPointer<SessionController> self(this);
    // Copies that live in this frame: the controller may go while a call is out.
    const IdentitySignIn identity = m_identity;
    // Only the name and the code are trimmed; spaces in a password may belong to it.
    username = username.trimmed();
    totp = totp.trimmed();

    const IdentityResult result = co_await identity.login(username, password, totp);
    if (!self)
        co_return;

    if (const auto* ok = std::get_if<IdentityOk>(&result)) {
        std::unique_ptr<SessionApi> api = createApi();
        api->setToken(ok->token);
        // The console server has to accept the identity token before a workspace is opened with
        // it.
        QCoro::Task<Attempt<console::User>> asking = attempt(api->whoAmI());
        Attempt<console::User> user = co_await std::move(asking);
        // The token won't be used, so it is signed out at the identity service before the failure
        // is reported. If only the controller went away, there is nothing to report.
        if (user.error || !self) {
            api->close();
            co_await identity.logout(ok->token);
            if (!user.error)
                co_return;
            if (user.error->is(StatusCode::permissionDenied)) {
                throw ApiError(
                    StatusCode::permissionDenied,
                    QStringLiteral("Your Gatrell account has no Scheduler role yet. Ask an admin in Gatrell."));
            }
            throw *user.error;
        }
        m_lastUsername = username;
        m_viaIdentity = true;
        m_notice.reset();
        open(std::move(api), std::move(*user.value));
        // Not awaited: signing in is complete without the write, whose outcome shows up later in
        // m_remembered.
        remember(SavedSession{username, ok->token, true});
        co_return;
    }

    const auto* refused = std::get_if<IdentityRefused>(&result);
    // The console's own login is tried only when the identity service is unavailable or its
    // refusal allows it. A restricted account or any other refusal goes on to identityError.
    if (std::holds_alternative<IdentityUnavailable>(result) || (refused && refused->fallbackAllowed)) {
        std::unique_ptr<SessionApi> api = createApi();
        QCoro::Task<Attempt<console::LoginResponse>> loggingIn = attempt(api->login(username, password, totp));
        const Attempt<console::LoginResponse> response = co_await std::move(loggingIn);
        if (response.error || !self) {
            api->close();
            if (response.error)
                throw *response.error;
            co_return;
        }
        const QString token = qstr(response.value->token());
        api->setToken(token);
        m_lastUsername = username;
        m_viaIdentity = false;
        m_notice.reset();
        open(std::move(api), response.value->user());
        remember(SavedSession{username, token, false});
        co_return;
    }

    throw identityError(result);
}

void SessionController::open(std::unique_ptr<SessionApi> api, console::User user)
{
    // Marks a write still running for an earlier session as out of date.
    ++m_sessionSerial;
    m_remembered.reset();
    m_workspace.reset(new Workspace(std::move(api), m_clock));
    // Workspace and user are both set before listeners are notified, so they never see one without
    // the other here.
    m_user = std::move(user);
    QPointer<SessionController> self(this);
    m_workspace->watcher()->setOnExpired([self] {
        if (self)
            self->expired();
    });
    notifyListeners();
    // A listener may have ended the session or deleted the controller during the notification, so
    // both are checked before starting.
    if (self && m_workspace)
        m_workspace->start();
}

QCoro::Task<> SessionController::remember(SavedSession saved)
{
    QPointer<SessionController> self(this);
    const std::shared_ptr<SessionStore> store = m_store;
    // Taken before the write. If it is 4 here and close makes it 5 meanwhile, the numbers differ
    // and, with no workspace open, the stored session is cleared. If a new session is open by
    // then, the store is left alone, as that session does its own write.
    const quint64 serial = m_sessionSerial;
    QCoro::Task<bool> writing = store->write(std::move(saved));
    const bool stored = co_await std::move(writing);
    if (!self)
        co_return;
    if (serial != m_sessionSerial) {
        // The session ended while it was being stored: it must not return at the next start.
        if (stored && !m_workspace)
            co_await store->clear();
        co_return;
    }
    // Empty while the write is running, then true or false by its result.
    m_remembered = stored;
    notifyListeners();
}

// Both the api and the watcher can report expiry. The first report takes the workspace away, so
// later ones return here and don't set the notice again.
void SessionController::expired()
{
    if (!m_workspace)
        return;
    m_notice = expiredNotice;
    close();
}

QCoro::Task<> SessionController::close()
{
    QPointer<SessionController> self(this);
    const std::shared_ptr<SessionStore> store = m_store;
    // Taken out first, so that a second expiry report finds no workspace.
    auto workspace = std::move(m_workspace);
    m_user.reset();
    m_viaIdentity = false;
    m_remembered.reset();
    // A remember still waiting for its write now finds a different number.
    ++m_sessionSerial;
    // Listeners hear of the end only after the store has been cleared.
    co_await store->clear();
    if (self)
        notifyListeners();
    // `workspace` is disposed and let go as this frame ends.
}

QCoro::Task<> SessionController::signOut()
{
    QPointer<SessionController> self(this);
    const IdentitySignIn identity = m_identity;
    // Without a workspace there is nobody to sign out at a server, but close still runs and clears
    // the store.
    if (m_workspace) {
        SessionApi* api = m_workspace->api();
        // A copy, so it stays valid while the logout call is out.
        const std::optional<QString> token = api->token();
        // The token goes back to whichever service issued it: the identity service, or the console
        // server.
        if (m_viaIdentity && token) {
            co_await identity.logout(*token);
        } else {
            // Signing out goes on whatever the server says.
            QCoro::Task<Attempt<>> loggingOut = attempt(api->logout());
            co_await std::move(loggingOut);
        }
        if (!self)
            co_return;
    }
    // close leaves the notice alone, so an older expiry message is removed here; someone who signs
    // out by choice sees none.
    m_notice.reset();
    co_await close();
}
