/*
 * Declares the identity endpoint's sign-in service, whose two methods open and end sessions held
 * in the shared environment.
 */
#pragma once

#include "rpc/rpc_env.h"
#include "veltrum/identity/v1/auth.grpc.pb.h"

namespace tavrel::server {

// veltrum.identity.v1.AuthService on the identity endpoint.
class IdentityAuthService final : public veltrum::identity::v1::AuthService::CallbackService {
public:
    explicit IdentityAuthService(RpcEnv& env)
        : m_env(env)
    {
    }

    // The override keyword ties the signature to the generated base class, so a change in the
    // proto types shows up as a build error.
    grpc::ServerUnaryReactor* Login(grpc::CallbackServerContext* context,
                                    const veltrum::identity::v1::LoginRequest* request,
                                    veltrum::identity::v1::LoginResponse* response) override;
    grpc::ServerUnaryReactor* Logout(grpc::CallbackServerContext* context,
                                     const veltrum::identity::v1::LogoutRequest* request,
                                     veltrum::identity::v1::LogoutResponse* response) override;

private:
    // Not owned; it must outlive the service.
    RpcEnv& m_env;
};

}  // namespace tavrel::server
