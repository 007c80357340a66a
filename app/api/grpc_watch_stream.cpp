#include "api/grpc_watch_stream.h"

#include <grpcpp/client_context.h>

#include "api/ui_thread.h"

// What the gRPC side holds of the stream object: touched on the UI thread only. `stream`
// turns null when the subscriber cancels or drops the stream, after which nothing is emitted.
struct GrpcWatchStream::Link {
    GrpcWatchStream* stream = nullptr;
    EndHook onEnd;
};

// Lives until gRPC's last callback (OnDone), holding itself.
class GrpcWatchStream::CallReactor : public Reactor {
public:
    CallReactor(std::shared_ptr<Link> link, std::shared_ptr<grpc::ClientContext> context)
        : m_link(std::move(link))
        , m_context(std::move(context))
    {
    }

    void start(const std::shared_ptr<CallReactor>& self, const Bind& bind)
    {
        m_self = self;
        bind(m_context.get(), &m_request, this);
        StartRead(&m_event);
        StartCall();
    }

    void OnReadDone(bool ok) override
    {
        if (!ok)
            return;  // OnDone follows with the status
        postToUiThread([link = m_link, event = m_event] {
            if (link->stream)
                emit link->stream->received(event);
        });
        StartRead(&m_event);
    }

    void OnDone(const grpc::Status& status) override
    {
        std::optional<GrpcFailure> failure;
        if (!status.ok())
            failure.emplace(StatusCode(status.error_code()), status.error_message());
        postToUiThread([link = m_link, failure = std::move(failure)] {
            if (!link->stream)
                return;
            std::optional<ApiError> error;
            if (failure)
                error = ApiError::from(*failure);
            if (link->onEnd)
                link->onEnd(error);
            // The hook may have ended the session, and the stream with it.
            if (link->stream) {
                GrpcWatchStream* stream = link->stream;
                link->stream = nullptr;
                emit stream->ended(error);
            }
        });
        m_self.reset();  // the last use of this object
    }

private:
    std::shared_ptr<Link> m_link;
    std::shared_ptr<grpc::ClientContext> m_context;
    std::shared_ptr<CallReactor> m_self;
    epg::WatchRequest m_request;
    epg::ChangeEvent m_event;
};

GrpcWatchStream::GrpcWatchStream()
    : m_link(std::make_shared<Link>())
{
    m_link->stream = this;
}

std::unique_ptr<GrpcWatchStream> GrpcWatchStream::open(std::shared_ptr<grpc::ClientContext> context, const Bind& bind,
                                                       EndHook onEnd)
{
    std::unique_ptr<GrpcWatchStream> stream(new GrpcWatchStream);
    stream->m_context = context;
    stream->m_link->onEnd = std::move(onEnd);
    auto reactor = std::make_shared<CallReactor>(stream->m_link, std::move(context));
    reactor->start(reactor, bind);
    return stream;
}

std::unique_ptr<GrpcWatchStream> GrpcWatchStream::failed(ApiError error)
{
    std::unique_ptr<GrpcWatchStream> stream(new GrpcWatchStream);
    postToUiThread([link = stream->m_link, error = std::move(error)] {
        if (GrpcWatchStream* s = link->stream) {
            link->stream = nullptr;
            emit s->ended(error);
        }
    });
    return stream;
}

GrpcWatchStream::~GrpcWatchStream()
{
    cancel();
}

void GrpcWatchStream::cancel()
{
    m_link->stream = nullptr;
    if (m_context)
        m_context->TryCancel();
}
