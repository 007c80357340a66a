/*
 * Signs console users in and out, reports who they are and changes their passwords. Login asks the
 * sign-in part of the environment for a token; the other calls need an existing session and work
 * from the Caller that the wrapper passes in. Login and ChangePassword, which carry passwords, go
 * through signInCall, the others through unaryCall.
 */
#include "rpc/console_auth_service.h"

#include "guide/timestamps.h"
#include "rpc/unary_call.h"
#include "storage/storage.h"

namespace console = veltrum::console::v1;

namespace tavrel::server {

namespace {
// Role numbers that the proto enum does not know are skipped rather than sent. Roles are appended,
// so the user message must start without any.
void fillUser(console::User* user, const std::string& username, const std::vector<int>& roles)
{
    user->set_username(username);
    for (int r : roles)
        if (console::Role_IsValid(r))
            user->add_roles(console::Role(r));
}
}  // namespace

grpc::ServerUnaryReactor* ConsoleAuthService::Login(grpc::CallbackServerContext* context,
                                                    const console::LoginRequest* request,
                                                    console::LoginResponse* response)
{
    // Open to anyone, since the caller has no session yet; the unnamed Caller is not used.
    return signInCall(
        m_env, context, "console Login", Access::Anyone, request, [this, request, response](const Caller&) {
            try {
                auto result =
                    m_env.signIn.console(request->username(), request->password(), request->totp(), nowSeconds());
                // The name comes straight from the request, so it is clipped before it reaches the
                // log. The password and the one-time code are not logged.
                logLine("console sign-in: " + clipped(request->username()));
                response->set_token(result.token);
                response->set_idle_timeout_seconds(m_env.sessions.idleSeconds());
                auto* user = response->mutable_user();
                fillUser(user, result.account.username, result.account.roles);
                // Tells the client only whether a second factor is set; the secret itself stays on
                // the server.
                user->set_totp_enabled(!result.account.totpSecret.empty());
                setTime(user->mutable_created_at(), result.account.createdAt);
                setTime(user->mutable_last_login_at(), result.account.lastLoginAt);
                user->set_source("console");
                user->set_display_name(result.account.username);
            } catch (const ServiceError& e) {
                // Logged here because the name is still at hand. The bare throw then passes the
                // same exception on, so the wrapper sees the original code and text.
                logLine("console sign-in refused (" + std::to_string(int(e.code()))
                        + "): " + clipped(request->username()));
                throw;
            }
        });
}

grpc::ServerUnaryReactor* ConsoleAuthService::Logout(grpc::CallbackServerContext* context,
                                                     const console::LogoutRequest* request, console::LogoutResponse*)
{
    // Revokes by the hash of the token this call came with, so the client need not name a session.
    return unaryCall(m_env, context, "console Logout", Access::Session, request,
                     [this](const Caller& caller) { m_env.sessions.revoke(caller.tokenHash); });
}

grpc::ServerUnaryReactor* ConsoleAuthService::WhoAmI(grpc::CallbackServerContext* context,
                                                     const console::WhoAmIRequest* request,
                                                     console::WhoAmIResponse* response)
{
    return unaryCall(m_env, context, "WhoAmI", Access::Session, request, [response](const Caller& caller) {
        // Tests the raw list, before fillUser drops unknown numbers. A caller whose only role is
        // unknown to the enum therefore passes and gets a user with no roles.
        if (caller.roles.empty())
            throw ServiceError(Code::PermissionDenied, "You have no role in the console.");
        auto* user = response->mutable_user();
        fillUser(user, caller.user, caller.roles);
        // Source and the linked flag both follow the session kind, so they cannot disagree.
        user->set_source(caller.kind == SessionKind::Identity ? "identity" : "console");
        user->set_identity_linked(caller.kind == SessionKind::Identity);
        user->set_display_name(caller.user);
    });
}

grpc::ServerUnaryReactor* ConsoleAuthService::ChangePassword(grpc::CallbackServerContext* context,
                                                             const console::ChangePasswordRequest* request,
                                                             console::ChangePasswordResponse*)
{
    return signInCall(
        m_env, context, "ChangePassword", Access::Session, request, [this, request](const Caller& caller) {
            m_env.signIn.changePassword(caller, request->old_password(), request->new_password(), nowSeconds());
            // Reached only after changePassword returns; a refusal throws past this line and is
            // not logged here.
            logLine("password changed: " + caller.user);
        });
}

}  // namespace tavrel::server
