#pragma once

#include <coroutine>
#include <functional>
#include <memory>

#include <grpcpp/client_context.h>
#include <grpcpp/support/status.h>

#include "api/api_error.h"
#include "api/ui_thread.h"

// Awaits one unary call of gRPC's callback API. The call starts in await_suspend, so its
// completion cannot race the suspension, and the awaiting coroutine always resumes on the
// UI thread. A failed call resumes with GrpcFailure.
template <typename Response>
class UnaryCall {
public:
    using Done = std::function<void(grpc::Status)>;
    using Start = std::function<void(grpc::ClientContext* context, Response* response, Done done)>;

    UnaryCall(std::shared_ptr<grpc::ClientContext> context, Start start)
        : m_state(std::make_shared<State>())
    {
        m_state->context = std::move(context);
        m_state->start = std::move(start);
    }

    bool await_ready() const noexcept { return false; }

    void await_suspend(std::coroutine_handle<> waiter)
    {
        // The completion keeps the state (context, response) alive until gRPC is done with it.
        std::shared_ptr<State> state = m_state;
        state->start(state->context.get(), &state->response, [state, waiter](grpc::Status status) {
            state->status = std::move(status);
            postToUiThread([waiter] { waiter.resume(); });
        });
    }

    Response await_resume()
    {
        if (!m_state->status.ok())
            throw GrpcFailure(StatusCode(m_state->status.error_code()), m_state->status.error_message());
        return std::move(m_state->response);
    }

private:
    struct State {
        std::shared_ptr<grpc::ClientContext> context;
        Start start;
        Response response;
        grpc::Status status;
    };
    std::shared_ptr<State> m_state;
};
