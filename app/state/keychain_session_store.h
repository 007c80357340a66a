#pragma once

#include <QString>

#include "state/session_store.h"

// The session in the platform's secure credential store (Secret Service on Linux, the
// Keychain on macOS) under the service "Tavrel EPG" and the key "session.v1".
//
// A Secret Service may answer only after a person has dealt with a prompt ("Choose
// password for new keyring", an unlock), or never when that prompt opens where nobody
// sees it. Each job is given `timeoutMs`; one that takes longer counts as failed.
class KeychainSessionStore : public SessionStore {
public:
    static constexpr int defaultTimeoutMs = 10000;

    explicit KeychainSessionStore(int timeoutMs = defaultTimeoutMs)
        : m_timeoutMs(timeoutMs)
    {
    }

    static inline const QString service = QStringLiteral("Tavrel EPG");
    static inline const QString sessionKey = QStringLiteral("session.v1");
    // Written by an older console; cleared with the session so nothing stale remains.
    static inline const QString profileKey = QStringLiteral("profile.v1");

    QCoro::Task<std::optional<SavedSession>> read() override;
    QCoro::Task<bool> write(SavedSession session) override;
    QCoro::Task<> clear() override;

private:
    int m_timeoutMs;
};
