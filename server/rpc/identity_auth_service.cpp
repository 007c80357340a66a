/*
 * Signs people in and out on the identity endpoint. Login turns a sign-in result into a token, the
 * session limits and a description of the person, including what the person must still do. Logout
 * finds the session from the token in the call and revokes it. Both are open to anyone at the
 * wrapper, so Logout checks the token itself.
 */
#include "rpc/identity_auth_service.h"

#include "auth/token.h"
#include "guide/timestamps.h"
#include "rpc/unary_call.h"
#include "storage/storage.h"

namespace identity = veltrum::identity::v1;

namespace tavrel::server {

grpc::ServerUnaryReactor* IdentityAuthService::Login(grpc::CallbackServerContext* context,
                                                     const identity::LoginRequest* request,
                                                     identity::LoginResponse* response)
{
    return signInCall(
        m_env, context, "identity Login", Access::Anyone, request, [this, request, response](const Caller&) {
            // One clock reading serves both the sign-in and the expiry below, so the two agree:
            // with now at 1,000 and a limit of 3,600 seconds, the session ends at 4,600.
            const int64_t now = nowSeconds();
            try {
                auto result = m_env.signIn.identity(request->username(), request->password(), request->totp(), now);
                logLine("identity sign-in: " + clipped(request->username()));
                // Refers into result, so result must stay alive until the response is filled.
                const PersonRecord& p = result.person;
                response->set_token(result.token);
                response->set_idle_timeout_seconds(m_env.sessions.idleSeconds());
                setTime(response->mutable_absolute_expires_at(), now + m_env.sessions.absoluteSeconds());
                // A token is sent even when these flags are set; the client learns from them that
                // the account still needs work.
                response->set_must_change_password(p.mustChangePassword);
                response->set_needs_enrolment(p.needsEnrolment);
                auto* person = response->mutable_person();
                person->set_id(p.id);
                person->set_username(p.username);
                person->set_display_name(p.displayName);
                // A plain cast with no check, so the stored state numbers must match the proto
                // enum.
                person->set_state(identity::PersonState(p.state));
                person->set_must_change_password(p.mustChangePassword);
                person->set_second_factor_enrolled(!p.secondFactorSecret.empty());
                setTime(person->mutable_created_at(), p.createdAt);
                setTime(person->mutable_last_sign_in_at(), p.lastSignInAt);
                person->set_version(p.version);
                // A person with at least one role is shown as linked to the console store, under
                // the same user name. Without roles the list stays empty.
                if (!p.roles.empty()) {
                    auto* link = person->add_linked_accounts();
                    link->set_store(identity::LINKED_STORE_CONSOLE);
                    link->set_external_id(p.username);
                }
            } catch (const ServiceError& e) {
                // Records the refusal with its numeric code, then rethrows so the client still
                // gets the original error.
                logLine("identity sign-in refused (" + std::to_string(int(e.code()))
                        + "): " + clipped(request->username()));
                throw;
            }
        });
}

grpc::ServerUnaryReactor* IdentityAuthService::Logout(grpc::CallbackServerContext* context,
                                                      const identity::LogoutRequest* request, identity::LogoutResponse*)
{
    // A person who must still finish the account can sign out too, so no role check here.
    return unaryCall(m_env, context, "identity Logout", Access::Anyone, request, [this, context](const Caller&) {
        // The wrapper's Caller is ignored here, so the token is read from the call's own
        // authorization data.
        const std::string token = bearerToken(authorizationOf(context));
        if (token.empty())
            throw ServiceError(Code::Unauthenticated, "Sign in first.");
        // Sessions are looked up by hash, so this must be the same hash that was used when the
        // session was stored.
        const std::string hash = token::hash(token);
        // A result that tests true means the session can no longer be used. Checking first gives
        // the client an error instead of a silent success.
        if (m_env.sessions.whyInvalid(hash, nowSeconds()))
            throw ServiceError(Code::Unauthenticated, "Your session has ended. Sign in again.");
        m_env.sessions.revoke(hash);
    });
}

}  // namespace tavrel::server
