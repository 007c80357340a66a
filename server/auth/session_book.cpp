/*
 * Opens, checks and ends sign-in sessions. A client holds the token while storage holds only its
 * hash, which is the key for lookups. authorize resolves a token to a Caller from the session and
 * the user's current record. Recent uses are kept in memory under m_useMutex and written only now
 * and then, so idle time is judged by the newer of the stored and remembered times; storeUses
 * writes out what is still only in memory.
 */
#include "auth/session_book.h"

#include <algorithm>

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
    // A header with the prefix but no token after it counts as no token.
    if (authorization.size() <= prefix.size() || authorization.compare(0, prefix.size(), prefix) != 0)
        return {};
    return authorization.substr(prefix.size());
}

std::string SessionBook::open(SessionKind kind, const std::string& username, int64_t now)
{
    std::string token;
    m_storage.write([&](Transaction& tx) { token = open(tx, kind, username, now); });
    return token;
}

// Works inside the caller's transaction, so a session can be stored together with other changes.
// The plain token exists only in the return value and cannot be recovered later.
std::string SessionBook::open(Transaction& tx, SessionKind kind, const std::string& username, int64_t now)
{
    int64_t last = m_lastPrune.load();
    // When several sign-ins find pruning due at once, the exchange succeeds for one of them and
    // the others skip it.
    if (now - last >= kPruneEvery && m_lastPrune.compare_exchange_strong(last, now)) {
        // A use not written yet is at most kStoreUseEvery newer than the stored one.
        tx.deleteEndedSessions(now, now - m_idle - kStoreUseEvery);
    }
    const std::string token = token::newToken();
    SessionRecord s;
    s.tokenHash = token::hash(token);
    s.kind = kind;
    s.username = username;
    s.createdAt = now;
    s.lastUsedAt = now;
    s.expiresAt = now + m_absolute;
    tx.putSession(s);
    return token;
}

std::optional<std::string> SessionBook::whyInvalid(const std::string& tokenHash, int64_t now)
{
    bool ended = true;
    m_storage.read([&](Transaction& tx) {
        const auto s = tx.session(tokenHash);
        ended = !live(s, now) || holderOf(tx, *s).gone;
    });
    return ended ? std::optional<std::string>(kSignInAgain) : std::nullopt;
}

Caller SessionBook::authorize(const std::string& authorization, int64_t now, bool touch)
{
    const std::string token = bearerToken(authorization);
    if (token.empty())
        throw ServiceError(Code::Unauthenticated, "Sign in first.");
    const std::string hash = token::hash(token);
    std::optional<SessionRecord> session;
    Holder holder;
    m_storage.read([&](Transaction& tx) {
        session = tx.session(hash);
        // A session that is missing or no longer live leaves the holder at its defaults, so the
        // refusal below relies on Holder starting out as gone.
        if (live(session, now))
            holder = holderOf(tx, *session);
    });
    if (holder.gone)
        throw ServiceError(Code::Unauthenticated, kSignInAgain);
    // A different code from an ended session: the token is still valid, and signing in again would
    // not help.
    if (holder.mustFinish)
        throw ServiceError(Code::PermissionDenied, "Finish setting up this account in the identity service first.");
    if (touch)
        noteUse(*session, now);
    Caller caller;
    caller.user = session->username;
    caller.kind = session->kind;
    caller.tokenHash = session->tokenHash;
    caller.roles = std::move(holder.roles);
    return caller;
}

bool SessionBook::live(const std::optional<SessionRecord>& session, int64_t now)
{
    // The limits differ at the edge: a session ends at the very second of expiresAt, but is still
    // live when exactly m_idle seconds have passed since its last use.
    return session && !session->revoked && now < session->expiresAt && now - lastUse(*session) <= m_idle;
}

SessionBook::Holder SessionBook::holderOf(Transaction& tx, const SessionRecord& session)
{
    Holder holder;
    if (session.kind == SessionKind::Console) {
        const auto a = tx.account(session.username);
        holder.gone = !a || a->disabled;
        if (a)
            holder.roles = a->roles;
    } else {
        const auto p = tx.person(session.username);
        // Only state 1 lets a person in, the value the admin command enable writes.
        holder.gone = !p || p->state != 1;
        if (p) {
            holder.roles = p->roles;
            holder.mustFinish = p->mustChangePassword || p->needsEnrolment;
        }
    }
    return holder;
}

int64_t SessionBook::lastUse(const SessionRecord& session)
{
    std::lock_guard lock(m_useMutex);
    const auto it = m_recentUse.find(session.tokenHash);
    return it == m_recentUse.end() ? session.lastUsedAt : std::max(session.lastUsedAt, it->second);
}

void SessionBook::noteUse(const SessionRecord& session, int64_t now)
{
    {
        std::lock_guard lock(m_useMutex);
        int64_t& last = m_recentUse[session.tokenHash];
        // Calls can arrive out of order, and a late one must not move the last use back.
        last = std::max(last, now);
        // Compared with the stored time, not the remembered one; otherwise a busy session would
        // never be written.
        if (now - session.lastUsedAt < kStoreUseEvery)
            return;
        // A token unused for longer than the idle timeout has ended, whatever was stored.
        std::erase_if(m_recentUse, [&](const auto& use) { return now - use.second > m_idle; });
    }
    // Runs after the mutex is released. live() takes that mutex inside a storage transaction, so
    // holding it while entering storage would reverse the order and could deadlock.
    m_storage.write([&](Transaction& tx) { tx.touchSession(session.tokenHash, now); });
}

void SessionBook::storeUses()
{
    std::unordered_map<std::string, int64_t> uses;
    {
        std::lock_guard lock(m_useMutex);
        // Takes the whole map in one step, so the write below needs no lock.
        uses.swap(m_recentUse);
    }
    if (uses.empty())
        return;
    m_storage.write([&](Transaction& tx) {
        for (const auto& [tokenHash, at] : uses)
            tx.touchSession(tokenHash, at);
    });
}

void SessionBook::revoke(const std::string& tokenHash)
{
    m_storage.write([&](Transaction& tx) { tx.revokeSession(tokenHash); });
}

}  // namespace tavrel::server
