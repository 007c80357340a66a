#pragma once

#include <QString>

#include "state/session_store.h"

// The session in the platform's secure credential store (Secret Service on Linux, the
// Keychain on macOS) under the service "Tavrel EPG" and the key "session.v1".
class KeychainSessionStore : public SessionStore {
public:
    static inline const QString service = QStringLiteral("Tavrel EPG");
    static inline const QString sessionKey = QStringLiteral("session.v1");
    // Written by an older console; cleared with the session so nothing stale remains.
    static inline const QString profileKey = QStringLiteral("profile.v1");

    QCoro::Task<std::optional<SavedSession>> read() override;
    QCoro::Task<> write(SavedSession session) override;
    QCoro::Task<> clear() override;
};
