/*
 * Checks passwords and one-time codes, then opens a session and stamps the sign-in time in one
 * write transaction. Console and identity sign-in go through the same order: name length, failure
 * limit, record lookup, password, account state, second factor. The failure limiter and the map of
 * used time steps share a key made of a prefix and the user name, so the two kinds of account are
 * counted apart, while a console password change counts together with console sign-ins. Refusals
 * leave as ServiceError.
 */
#include "auth/sign_in.h"

#include <nlohmann/json.hpp>

#include "auth/password_hash.h"
#include "auth/session_book.h"
#include "auth/totp.h"
#include "service_error.h"
#include "storage/storage.h"

namespace tavrel::server {

namespace {
const char* kWrongCredentials = "Wrong user name or password.";

void refuseLongNames(const std::string& username)
{
    // size() counts bytes, so a name in a multi-byte script reaches the limit with fewer
    // characters. Exactly 256 bytes still pass.
    if (username.size() > SignIn::kMaxUsernameBytes)
        throw ServiceError(Code::InvalidArgument, "The user name is too long.");
}

// Only asks the limiter. Callers record failures themselves with fail(), under the same key they
// pass here.
void refuseWhenBlocked(RateLimiter& limiter, const std::string& key, int64_t now)
{
    if (limiter.blocked(key, now))
        throw ServiceError(Code::ResourceExhausted,
                           "Too many failed sign-ins for this user name. Wait a minute and try again.");
}
}  // namespace

SignIn::SignIn(Storage& storage, SessionBook& sessions)
    : m_storage(storage)
    , m_sessions(sessions)
{
}

// Runs after the password has matched. Returns quietly when the factor is met or not set up, and
// throws otherwise.
void SignIn::checkSecondFactor(const std::string& secret, const std::string& code, const std::string& key, int64_t now)
{
    if (secret.empty())
        return;
    // A missing code is not counted as a failure, so a first request without one does not use up
    // attempts.
    if (code.empty())
        throw ServiceError(Code::Unauthenticated, "second factor required");
    const auto step = totp::acceptedStep(secret, code, now);
    bool fresh = false;
    if (step) {
        // One lock covers the lookup and the update, so two requests with the same code cannot
        // both find it fresh.
        std::lock_guard lock(m_stepMutex);
        auto [it, first] = m_lastStep.try_emplace(key, *step);
        // Steps must rise. After step 100 has signed in, 100 is refused as a repeat and 99 as
        // older, though acceptedStep may still match it; 101 passes.
        fresh = first || it->second < *step;
        if (fresh)
            it->second = *step;
    }
    // A wrong code and a used one get the same answer, and both count towards the limit.
    if (!fresh) {
        m_limiter.fail(key, now);
        throw ServiceError(Code::Unauthenticated, "second factor code is wrong");
    }
}

SignIn::ConsoleResult SignIn::console(const std::string& username, const std::string& password, const std::string& code,
                                      int64_t now)
{
    refuseLongNames(username);
    const std::string key = "console:" + username;
    refuseWhenBlocked(m_limiter, key, now);
    std::optional<AccountRecord> account;
    // The record is copied out, so the password check runs outside the transaction.
    m_storage.read([&](Transaction& tx) { account = tx.account(username); });
    if (!account) {
        // An unknown name gets the same status, sentence and failure count as a wrong password.
        password::verifyNothing(password);
        m_limiter.fail(key, now);
        throw ServiceError(Code::Unauthenticated, kWrongCredentials);
    }
    if (!password::verify(account->passwordHash, password)) {
        m_limiter.fail(key, now);
        throw ServiceError(Code::Unauthenticated, kWrongCredentials);
    }
    // Tested after the password, so only someone who knows it learns that the account is disabled.
    if (account->disabled)
        throw ServiceError(Code::PermissionDenied, "This account is disabled.");
    checkSecondFactor(account->totpSecret, code, key, now);

    ConsoleResult result;
    account->lastLoginAt = now;
    m_storage.write([&](Transaction& tx) {
        result.token = m_sessions.open(tx, SessionKind::Console, username, now);
        // Read again inside the write, so a change made since the first read is not overwritten by
        // the older copy.
        if (auto stored = tx.account(username)) {
            stored->lastLoginAt = now;
            tx.putAccount(*stored);
        }
    });
    result.account = *account;
    return result;
}

// Same steps as console, but on person records, and an unknown name is not counted as a failure.
SignIn::IdentityResult SignIn::identity(const std::string& username, const std::string& password,
                                        const std::string& code, int64_t now)
{
    refuseLongNames(username);
    const std::string key = "identity:" + username;
    refuseWhenBlocked(m_limiter, key, now);
    std::optional<PersonRecord> person;
    m_storage.read([&](Transaction& tx) { person = tx.person(username); });
    if (!person) {
        // Not found tells the console to try its own accounts.
        throw ServiceError(Code::NotFound, "There is no identity account with this user name.");
    }
    if (!password::verify(person->passwordHash, password)) {
        m_limiter.fail(key, now);
        throw ServiceError(Code::Unauthenticated, kWrongCredentials);
    }
    if (person->state != 1)
        throw ServiceError(Code::PermissionDenied, "This account is disabled.");
    checkSecondFactor(person->secondFactorSecret, code, key, now);

    IdentityResult result;
    person->lastSignInAt = now;
    m_storage.write([&](Transaction& tx) {
        result.token = m_sessions.open(tx, SessionKind::Identity, username, now);
        if (auto stored = tx.person(username)) {
            stored->lastSignInAt = now;
            tx.putPerson(*stored);
        }
    });
    result.person = *person;
    return result;
}

void SignIn::changePassword(const Caller& caller, const std::string& oldPassword, const std::string& newPassword,
                            int64_t now)
{
    if (caller.kind == SessionKind::Identity)
        throw ServiceError(Code::FailedPrecondition, "Change this password in the identity service.");
    // The same key as console sign-in: wrong current passwords here use up sign-in attempts too,
    // and the other way round.
    const std::string key = "console:" + caller.user;
    refuseWhenBlocked(m_limiter, key, now);
    std::optional<AccountRecord> account;
    m_storage.read([&](Transaction& tx) { account = tx.account(caller.user); });
    if (!account)
        throw ServiceError(Code::Unauthenticated, "Your session has ended. Sign in again.");
    if (!password::verify(account->passwordHash, oldPassword)) {
        m_limiter.fail(key, now);
        // Not 16: that would end the console's session.
        throw ServiceError(Code::InvalidArgument, "The current password is wrong.");
    }
    if (newPassword.size() < 12)
        throw ServiceError(Code::InvalidArgument, "The new password needs at least 12 characters.");
    // Hashed before the write begins, so the transaction does not stay open for it.
    const std::string hashed = password::hash(newPassword);
    m_storage.write([&](Transaction& tx) {
        auto stored = tx.account(caller.user);
        if (!stored)
            throw ServiceError(Code::Unauthenticated, "Your session has ended. Sign in again.");
        stored->passwordHash = hashed;
        tx.putAccount(*stored);
        // The caller's own token hash is passed along, so this session is the one that is kept.
        tx.revokeSessionsOf(SessionKind::Console, caller.user, caller.tokenHash);
        veltrum::epg::v1::AuditEntry entry;
        entry.mutable_time()->set_seconds(now);
        entry.set_user(caller.user);
        entry.set_action("account.password");
        entry.set_object_type("account");
        entry.set_object_id(caller.user);
        // An empty JSON object: neither the password nor its hash goes into the audit entry.
        entry.set_detail_json(nlohmann::json::object().dump());
        tx.appendAudit(entry);
    });
}

}  // namespace tavrel::server
