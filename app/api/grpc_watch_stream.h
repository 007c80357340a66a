#pragma once

#include <functional>
#include <memory>
#include <optional>

#include <grpcpp/support/client_callback.h>

#include "api/api_error.h"
#include "api/watch_stream.h"
#include "api/wire/watch.h"

namespace grpc {
class ClientContext;
}

// WatchStream over a server-streaming Watch call of gRPC's callback API. The reactor reads
// on gRPC threads and hands every event and the end to the UI thread.
class GrpcWatchStream : public WatchStream {
public:
    using Reactor = grpc::ClientReadReactor<epg::ChangeEvent>;
    // Binds the reactor to a Watch call on `context` (the service client's async Watch).
    using Bind = std::function<void(grpc::ClientContext* context, const epg::WatchRequest* request, Reactor* reactor)>;
    // Runs on the UI thread when the call has ended and nobody cancelled, before `ended`.
    using EndHook = std::function<void(const std::optional<ApiError>& error)>;

    static std::unique_ptr<GrpcWatchStream> open(std::shared_ptr<grpc::ClientContext> context, const Bind& bind,
                                                 EndHook onEnd);
    // A stream that could not be opened: `ended` reports the error, later.
    static std::unique_ptr<GrpcWatchStream> failed(ApiError error);

    ~GrpcWatchStream() override;
    void cancel() override;

private:
    struct Link;
    class CallReactor;
    GrpcWatchStream();

    std::shared_ptr<Link> m_link;
    std::shared_ptr<grpc::ClientContext> m_context;
};
