// Sign-in for console accounts and identity persons, and console password changes.
#pragma once

#include <string>

#include "auth/caller.h"
#include "auth/rate_limiter.h"
#include "storage/records.h"

namespace tavrel::server {

class SessionBook;
class Storage;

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
    void changePassword(const Caller& caller, const std::string& oldPassword, const std::string& newPassword,
                        int64_t now);

private:
    void checkSecondFactor(const std::string& secret, const std::string& code, const std::string& key, int64_t now);

    Storage& m_storage;
    SessionBook& m_sessions;
    RateLimiter m_limiter{5, 60};
};

}  // namespace tavrel::server
