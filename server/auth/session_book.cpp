#include "auth/session_book.h"

#include "auth/token.h"
#include "service_error.h"
#include "storage/storage.h"

namespace tavrel::server {

namespace {
const char* kSignInAgain = "Your session has ended. Sign in again.";
}

std::string bearerToken(const std::string& authorization)
{
    static const std::string prefix = "Bearer ";
    if (authorization.size() <= prefix.size() || authorization.compare(0, prefix.size(), prefix) != 0)
        return {};
    return authorization.substr(prefix.size());
}

std::string SessionBook::open(SessionKind kind, const std::string& username, int64_t now)
{
    const std::string token = token::newToken();
    SessionRecord s;
    s.tokenHash = token::hash(token);
    s.kind = kind;
    s.username = username;
    s.createdAt = now;
    s.lastUsedAt = now;
    s.expiresAt = now + m_absolute;
    m_storage.write([&](Transaction& tx) { tx.putSession(s); });
    return token;
}

std::optional<std::string> SessionBook::whyInvalid(const std::string& tokenHash, int64_t now)
{
    std::optional<std::string> why;
    m_storage.read([&](Transaction& tx) {
        const auto s = tx.session(tokenHash);
        if (!s || s->revoked || now >= s->expiresAt || now - s->lastUsedAt > m_idle) {
            why = kSignInAgain;
            return;
        }
        if (s->kind == SessionKind::Console) {
            const auto a = tx.account(s->username);
            if (!a || a->disabled)
                why = kSignInAgain;
        } else {
            const auto p = tx.person(s->username);
            if (!p || p->state != 1)
                why = kSignInAgain;
        }
    });
    return why;
}

Caller SessionBook::authorize(const std::string& authorization, int64_t now, bool touch)
{
    const std::string token = bearerToken(authorization);
    if (token.empty())
        throw ServiceError(Code::Unauthenticated, "Sign in first.");
    const std::string hash = token::hash(token);
    std::optional<SessionRecord> session;
    m_storage.read([&](Transaction& tx) { session = tx.session(hash); });
    if (!session || session->revoked || now >= session->expiresAt || now - session->lastUsedAt > m_idle)
        throw ServiceError(Code::Unauthenticated, kSignInAgain);
    return resolve(*session, now, touch);
}

Caller SessionBook::resolve(const SessionRecord& session, int64_t now, bool touch)
{
    Caller caller;
    caller.user = session.username;
    caller.kind = session.kind;
    caller.tokenHash = session.tokenHash;
    bool mustFinish = false;
    bool gone = false;
    m_storage.read([&](Transaction& tx) {
        if (session.kind == SessionKind::Console) {
            const auto a = tx.account(session.username);
            gone = !a || a->disabled;
            if (a)
                caller.roles = a->roles;
        } else {
            const auto p = tx.person(session.username);
            gone = !p || p->state != 1;
            if (p) {
                caller.roles = p->roles;
                mustFinish = p->mustChangePassword || p->needsEnrolment;
            }
        }
    });
    if (gone)
        throw ServiceError(Code::Unauthenticated, kSignInAgain);
    if (mustFinish)
        throw ServiceError(Code::PermissionDenied, "Finish setting up this account in the identity service first.");
    // Recording use at most once a second keeps reads from turning into writes.
    if (touch && now > session.lastUsedAt)
        m_storage.write([&](Transaction& tx) { tx.touchSession(session.tokenHash, now); });
    return caller;
}

void SessionBook::revoke(const std::string& tokenHash)
{
    m_storage.write([&](Transaction& tx) { tx.revokeSession(tokenHash); });
}

}  // namespace tavrel::server
