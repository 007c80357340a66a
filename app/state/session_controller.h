#pragma once

#include <memory>
#include <optional>

#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include "api/session_api_factory.h"
#include "api/wire/auth.h"
#include "identity/identity_sign_in.h"
#include "state/clock.h"
#include "state/permissions.h"
#include "state/saved_session.h"

class SessionApi;
class SessionStore;
class Workspace;

// The signed-in state of the console: signs in (identity service first, the console's
// own accounts as fallback), restores the remembered session at start, remembers it, and
// opens and disposes the workspace. A status 16 from any call or from the change stream
// ends the session with a notice. It keeps no clock of its own for expiry.
class SessionController : public QObject {
    Q_OBJECT
public:
    static inline const QString expiredNotice = QStringLiteral("Your session ended. Sign in again.");

    SessionController(SessionApiFactory createApi, std::shared_ptr<SessionStore> store, IdentitySignIn identity,
                      Clock clock = systemClock(), QObject* parent = nullptr);
    ~SessionController() override;

    Workspace* workspace() const { return m_workspace.get(); }
    const std::optional<console::User>& user() const { return m_user; }
    bool signedIn() const { return m_workspace && m_user; }
    const QString& lastUsername() const { return m_lastUsername; }
    bool restoring() const { return m_restoring; }
    bool viaIdentity() const { return m_viaIdentity; }
    const std::optional<QString>& notice() const { return m_notice; }
    // Whether this sign-in was stored for the next start: none while the store is still
    // busy (storing never holds up the sign-in), false when it failed or took too long.
    std::optional<bool> remembered() const { return m_remembered; }
    // While a restore cannot reach the server: what went wrong; it tries again every
    // `restoreRetryMs` until the server answers or `stopRestoring` is called.
    const std::optional<QString>& restoreProblem() const { return m_restoreProblem; }
    void setRestoreRetryMs(int ms) { m_restoreRetryMs = ms; }
    // Gives up restoring (the person chose to sign in again); the stored session stays
    // until a new sign-in replaces it.
    void stopRestoring();

    // Nothing is granted while signed out.
    Permissions permissions() const;
    // The current instant (UTC); screens take the time from here.
    QDateTime now() const { return m_clock(); }
    const Clock& clock() const { return m_clock; }

    // Called once at start: opens the remembered session when the server still accepts
    // its token, forgets it silently when the server refuses the token, and keeps trying
    // while the server cannot be reached.
    QCoro::Task<> restore();
    // Fails with an ApiError whose message the login screen shows as it is.
    QCoro::Task<> signIn(QString username, QString password, QString totp);
    // Never fails.
    QCoro::Task<> signOut();

signals:
    void changed();

private:
    std::unique_ptr<SessionApi> createApi();
    void open(std::unique_ptr<SessionApi> api, console::User user);
    // Stores the session beside the open shell and records how that went.
    QCoro::Task<> remember(SavedSession saved);
    void expired();
    QCoro::Task<> close();
    void notifyListeners() { emit changed(); }

    SessionApiFactory m_createApi;
    std::shared_ptr<SessionStore> m_store;
    IdentitySignIn m_identity;
    Clock m_clock;
    std::unique_ptr<Workspace, void (*)(Workspace*)> m_workspace;
    std::optional<console::User> m_user;
    QString m_lastUsername;
    bool m_restoring = false;
    bool m_viaIdentity = false;
    std::optional<QString> m_notice;
    std::optional<bool> m_remembered;
    std::optional<QString> m_restoreProblem;
    int m_restoreRetryMs = 5000;
    bool m_stopRestoring = false;
    // Counts sessions, so that a store write that ends after its session knows it is stale.
    quint64 m_sessionSerial = 0;
};
