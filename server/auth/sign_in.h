#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <string>

#include "auth/caller.h"
#include "auth/rate_limiter.h"
#include "storage/records.h"

namespace tavrel::server {

class SessionBook;
class Storage;

// Sign-in for console accounts and identity persons, and console password changes.
class SignIn {
public:
    SignIn(Storage& storage, SessionBook& sessions);

    struct ConsoleResult {
        std::string token;
        AccountRecord account;
    };
    struct IdentityResult {
        std::string token;
        PersonRecord person;
    };

    // Both throw ServiceError with the status and sentence the console expects.
    ConsoleResult console(const std::string& username, const std::string& password, const std::string& code,
                          int64_t now);
    IdentityResult identity(const std::string& username, const std::string& password, const std::string& code,
                            int64_t now);
    // Ends the user's other sessions too: whoever knew the old password is signed out.
    void changePassword(const Caller& caller, const std::string& oldPassword, const std::string& newPassword,
                        int64_t now);

    // Longer user names are refused before any lookup, so a stranger cannot make the
    // server keep or log large texts.
    static constexpr size_t kMaxUsernameBytes = 256;

private:
    void checkSecondFactor(const std::string& secret, const std::string& code, const std::string& key, int64_t now);

    Storage& m_storage;
    SessionBook& m_sessions;
    RateLimiter m_limiter{5, 60};
    std::mutex m_stepMutex;
    // Account key → the last time step whose code signed in: a code works once.
    std::map<std::string, int64_t> m_lastStep;
};

}  // namespace tavrel::server
