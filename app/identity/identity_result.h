#pragma once

#include <chrono>
#include <variant>

#include <QString>

// Signed in: the token is valid towards the EPG server too.
struct IdentityOk {
    QString token;
    std::chrono::seconds idleTimeout{0};
};

// The identity service could not be asked: unreachable, timed out, or a failure that is
// not a gRPC status.
struct IdentityUnavailable {};

// The identity service answered with a refusal.
struct IdentityRefused {
    QString message;
    bool secondFactorRequired = false;
    bool fallbackAllowed = false;  // the console's own accounts may be tried instead
};

// The credentials are right but the account must first be finished in the identity
// service (new password or second factor).
struct IdentityRestricted {};

using IdentityResult = std::variant<IdentityOk, IdentityUnavailable, IdentityRefused, IdentityRestricted>;
