/*
 * Declares the console's sign-in service: a client gets a token from Login, uses it for WhoAmI and
 * ChangePassword, and gives it up with Logout. Sessions live in the shared environment, not in
 * this class.
 */
#pragma once

#include "rpc/rpc_env.h"
#include "veltrum/console/v1/auth.grpc.pb.h"

namespace tavrel::server {

// veltrum.console.v1.AuthService on the console endpoint.
class ConsoleAuthService final : public veltrum::console::v1::AuthService::CallbackService {
public:
    // Keeps a reference only, so the environment must be built first and destroyed last.
    explicit ConsoleAuthService(RpcEnv& env)
        : m_env(env)
    {
    }

    // The request and response belong to gRPC and stay valid until the returned reactor finishes,
    // which is why the implementation may capture the pointers. The same holds for the methods
    // below.
    grpc::ServerUnaryReactor* Login(grpc::CallbackServerContext* context,
                                    const veltrum::console::v1::LoginRequest* request,
                                    veltrum::console::v1::LoginResponse* response) override;
    grpc::ServerUnaryReactor* Logout(grpc::CallbackServerContext* context,
                                     const veltrum::console::v1::LogoutRequest* request,
                                     veltrum::console::v1::LogoutResponse* response) override;
    grpc::ServerUnaryReactor* WhoAmI(grpc::CallbackServerContext* context,
                                     const veltrum::console::v1::WhoAmIRequest* request,
                                     veltrum::console::v1::WhoAmIResponse* response) override;
    grpc::ServerUnaryReactor* ChangePassword(grpc::CallbackServerContext* context,
                                             const veltrum::console::v1::ChangePasswordRequest* request,
                                             veltrum::console::v1::ChangePasswordResponse* response) override;

private:
    RpcEnv& m_env;
};

}  // namespace tavrel::server
