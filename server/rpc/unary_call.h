#pragma once

#include <grpcpp/grpcpp.h>

#include <exception>
#include <string>

#include "auth/caller.h"
#include "clock.h"
#include "log.h"
#include "rpc/rpc_env.h"
#include "service_error.h"

// Serves one unary call on a worker pool: update hints, the caller's token and rights,
// then the handler; a ServiceError becomes its status, anything else a 13 with a sentence.
namespace tavrel::server {

enum class Access {
    Anyone,  // sign-in: no token
    Session,  // any valid token, whatever its roles
    Read,  // any console role
    Write,  // owner or scheduler
};

std::string authorizationOf(grpc::CallbackServerContext* context);
// Throws the refusals of `access` for `caller`.
void checkAccess(Access access, const Caller& caller);
grpc::Status toStatus(const ServiceError& error);

// The largest request each listener takes; gRPC refuses larger ones with 8 before they
// are read. EPG calls carry CSV imports of up to 32 MiB; sign-in calls carry no more
// than a name, passwords and a code.
inline constexpr int kEpgMessageBytes = 32 << 20;
inline constexpr int kSignInMessageBytes = 8 << 10;

inline constexpr const char* kBusy = "The server is busy; try again.";

// Serves the call on `pool`; a full queue answers 8 at once.
template <class Handler>
grpc::ServerUnaryReactor* serveCall(ThreadPool& pool, RpcEnv& env, grpc::CallbackServerContext* context,
                                    const char* method, Access access, Handler handler)
{
    auto* reactor = context->DefaultReactor();
    const bool queued = pool.post([&env, context, method, access, reactor, handler = std::move(handler)]() mutable {
        // A client that gave up while the call waited (cancelled, or past its deadline)
        // would get nothing from the work.
        if (context->IsCancelled()) {
            reactor->Finish(grpc::Status::CANCELLED);
            return;
        }
        grpc::Status status;
        try {
            env.policy.apply(context);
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
    if (!queued)
        reactor->Finish(grpc::Status(grpc::StatusCode::RESOURCE_EXHAUSTED, kBusy));
    return reactor;
}

// As unaryCall, on the workers of `pool`.
template <class Request, class Handler>
grpc::ServerUnaryReactor* unaryCallOn(ThreadPool& pool, RpcEnv& env, grpc::CallbackServerContext* context,
                                      const char* method, Access access, const Request*, Handler handler)
{
    return serveCall(pool, env, context, method, access, std::move(handler));
}

template <class Request, class Handler>
grpc::ServerUnaryReactor* unaryCall(RpcEnv& env, grpc::CallbackServerContext* context, const char* method,
                                    Access access, const Request*, Handler handler)
{
    return serveCall(env.pool, env, context, method, access, std::move(handler));
}

// Sign-in work (an Argon2 check costs about a fifth of a second of a core) runs on workers
// of its own, so a flood of sign-ins cannot hold up signed-in users.
template <class Request, class Handler>
grpc::ServerUnaryReactor* signInCall(RpcEnv& env, grpc::CallbackServerContext* context, const char* method,
                                     Access access, const Request*, Handler handler)
{
    return serveCall(env.signInPool, env, context, method, access, std::move(handler));
}

}  // namespace tavrel::server
