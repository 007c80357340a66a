// Serves one unary call on the worker pool: update hints, the caller's token and rights,
// then the handler; a ServiceError becomes its status, anything else a 13 with a sentence.
#pragma once

#include <grpcpp/grpcpp.h>

#include <exception>
#include <string>

#include "auth/caller.h"
#include "clock.h"
#include "log.h"
#include "rpc/rpc_env.h"
#include "service_error.h"

namespace tavrel::server {

enum class Access {
    Anyone,   // sign-in: no token
    Session,  // any valid token, whatever its roles
    Read,     // any console role
    Write,    // owner or scheduler
};

std::string authorizationOf(grpc::CallbackServerContext* context);
// Throws the refusals of `access` for `caller`.
void checkAccess(Access access, const Caller& caller);
grpc::Status toStatus(const ServiceError& error);

// Requests above this size are refused with a sentence; gRPC itself refuses anything
// above kMaxTransportBytes with its own words.
inline constexpr size_t kMaxRequestBytes = 4 << 20;
inline constexpr int kMaxTransportBytes = 16 << 20;

// As unaryCall, on the workers of `pool`.
template <class Request, class Handler>
grpc::ServerUnaryReactor* unaryCallOn(ThreadPool& pool, RpcEnv& env, grpc::CallbackServerContext* context,
                                      const char* method, Access access, const Request* request, Handler handler)
{
    auto* reactor = context->DefaultReactor();
    pool.post([&env, context, method, access, request, reactor, handler = std::move(handler)]() mutable {
        grpc::Status status;
        try {
            env.policy.apply(context);
            if (request->ByteSizeLong() > kMaxRequestBytes)
                throw ServiceError(Code::ResourceExhausted, "This request is too large for the server (at most 4 MB).");
            Caller caller;
            if (access != Access::Anyone) {
                caller = env.sessions.authorize(authorizationOf(context), nowSeconds());
                checkAccess(access, caller);
            }
            handler(caller);
        } catch (const ServiceError& e) {
            status = toStatus(e);
            if (e.code() == Code::Internal)
                logLine(std::string(method) + " failed: " + e.what());
        } catch (const std::exception& e) {
            logLine(std::string(method) + " failed: " + e.what());
            status = grpc::Status(grpc::StatusCode::INTERNAL,
                                  "The server could not complete this request. Try again; if it keeps failing, "
                                  "tell the server's operator.");
        }
        reactor->Finish(status);
    });
    return reactor;
}

template <class Request, class Handler>
grpc::ServerUnaryReactor* unaryCall(RpcEnv& env, grpc::CallbackServerContext* context, const char* method,
                                    Access access, const Request* request, Handler handler)
{
    return unaryCallOn(env.pool, env, context, method, access, request, std::move(handler));
}

}  // namespace tavrel::server
