/*
 * Carries login and logout to the identity service as unary gRPC calls. Each method builds a
 * request and a stub, wraps the start of the call in a UnaryCall and awaits it; a failed status is
 * thrown there as GrpcFailure and passes on to the caller. Login sends no token, logout sends the
 * one it ends.
 */
#include "identity/grpc_identity_transport.h"

#include <grpcpp/channel.h>
#include <grpcpp/client_context.h>

#include "api/checked_metadata.h"
#include "api/unary_call.h"
#include "veltrum/identity/v1/auth.grpc.pb.h"

namespace identity = veltrum::identity::v1;

namespace {

using Done = std::function<void(grpc::Status)>;

// Per-call options: the deadline, and the bearer token when one is given.
std::shared_ptr<grpc::ClientContext> callOptions(std::chrono::milliseconds deadline, const QString* token)
{
    auto context = std::make_shared<grpc::ClientContext>();
    // An absolute time, counted from the building of the context: with the default of 20000 ms an
    // unanswered call fails 20 seconds from here.
    context->set_deadline(std::chrono::system_clock::now() + deadline);
    if (token)
        addBearerToken(*context, *token);
    return context;
}

}  // namespace

GrpcIdentityTransport::GrpcIdentityTransport(std::shared_ptr<grpc::Channel> channel, std::chrono::milliseconds deadline)
    : m_channel(std::move(channel))
    , m_deadline(deadline)
{
}

QCoro::Task<identity::LoginResponse> GrpcIdentityTransport::login(QString username, QString password, QString totp)
{
    auto request = std::make_shared<identity::LoginRequest>();
    request->set_username(username.toStdString());
    request->set_password(password.toStdString());
    request->set_totp(totp.toStdString());
    std::shared_ptr<identity::AuthService::Stub> stub = identity::AuthService::NewStub(m_channel);
    // A named awaiter: g++ 12 may destroy temporaries of a co_await operand twice.
    UnaryCall<identity::LoginResponse> call(
        callOptions(m_deadline, nullptr),
        [stub, request](grpc::ClientContext* context, identity::LoginResponse* response, Done done) {
            // The lambda shares ownership of stub and request, and the call's state keeps the
            // lambda, so both live until gRPC reports completion.
            stub->async()->Login(context, request.get(), response, std::move(done));
        });
    identity::LoginResponse response = co_await call;
    co_return response;
}

QCoro::Task<> GrpcIdentityTransport::logout(QString token)
{
    auto request = std::make_shared<identity::LogoutRequest>();
    std::shared_ptr<identity::AuthService::Stub> stub = identity::AuthService::NewStub(m_channel);
    UnaryCall<identity::LogoutResponse> call(
        callOptions(m_deadline, &token),
        [stub, request](grpc::ClientContext* context, identity::LogoutResponse* response, Done done) {
            stub->async()->Logout(context, request.get(), response, std::move(done));
        });
    // The reply is dropped, but the await is still needed: it starts the call and throws its
    // failure.
    co_await call;
}
