#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "auth/caller.h"

namespace tavrel::server {

class Storage;
class Transaction;

// Issues, checks and revokes session tokens. A token stays valid while it is used at least
// once per idle timeout and until its absolute lifetime runs out.
class SessionBook {
public:
    SessionBook(Storage& storage, int64_t idleSeconds, int64_t absoluteSeconds)
        : m_storage(storage)
        , m_idle(idleSeconds)
        , m_absolute(absoluteSeconds)
    {
    }

    int64_t idleSeconds() const { return m_idle; }
    int64_t absoluteSeconds() const { return m_absolute; }

    // Stores a new session and returns its token. Now and then it also deletes the sessions
    // that have ended, so the table holds live sessions and not every sign-in ever made.
    std::string open(SessionKind kind, const std::string& username, int64_t now);
    std::string open(Transaction& tx, SessionKind kind, const std::string& username, int64_t now);
    // The caller behind an "authorization" header value; throws ServiceError 16 when the
    // token is missing, unknown, revoked or expired, and 7 when the person has no console
    // role. `touch` counts the call as use of the session.
    Caller authorize(const std::string& authorization, int64_t now, bool touch = true);
    // Like authorize, from a token hash; no use is counted. Used by long-lived streams.
    std::optional<std::string> whyInvalid(const std::string& tokenHash, int64_t now);
    void revoke(const std::string& tokenHash);
    // Writes the uses not stored yet (at shutdown).
    void storeUses();

    // Use is written to the database at most this often per token: a read stays a read.
    static constexpr int64_t kStoreUseEvery = 60;
    static constexpr int64_t kPruneEvery = 3600;

private:
    // Who holds a session, read in the same transaction as the session.
    struct Holder {
        bool gone = true;
        bool mustFinish = false;
        std::vector<int> roles;
    };
    static Holder holderOf(Transaction& tx, const SessionRecord& session);
    // Not revoked, expired or left unused past the idle timeout.
    bool live(const std::optional<SessionRecord>& session, int64_t now);
    // The session's last use: the stored one, or a later one not written yet.
    int64_t lastUse(const SessionRecord& session);
    void noteUse(const SessionRecord& session, int64_t now);

    Storage& m_storage;
    int64_t m_idle;
    int64_t m_absolute;
    std::atomic<int64_t> m_lastPrune{0};
    std::mutex m_useMutex;
    // Token hash → its latest use; the database may still hold an older one.
    std::unordered_map<std::string, int64_t> m_recentUse;
};

// The token from an "authorization" header value ("Bearer " + token), or empty.
std::string bearerToken(const std::string& authorization);

}  // namespace tavrel::server
