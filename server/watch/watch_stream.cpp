#include "watch/watch_stream.h"

#include "clock.h"
#include "guide/timestamps.h"
#include "rpc/rpc_env.h"
#include "rpc/unary_call.h"
#include "watch/change_hub.h"

namespace epg = veltrum::epg::v1;

namespace tavrel::server {

grpc::ServerWriteReactor<epg::ChangeEvent>* WatchStream::open(RpcEnv& env, grpc::CallbackServerContext* context,
                                                              const epg::WatchRequest* request)
{
    auto stream = std::make_shared<WatchStream>(env.hub, context);
    stream->m_self = stream;
    try {
        env.policy.apply(context);
        const Caller caller = env.sessions.authorize(authorizationOf(context), nowSeconds());
        checkAccess(Access::Read, caller);
        stream->m_tokenHash = caller.tokenHash;
    } catch (const ServiceError& e) {
        stream->end(int(e.code()), e.what());
        return stream.get();
    } catch (const std::exception& e) {
        stream->end(13, "The server could not open the change stream.");
        return stream.get();
    }
    for (const auto& type : request->object_types())
        stream->m_types.insert(type);
    env.hub.add(stream);
    epg::ChangeEvent ready;
    ready.set_kind(epg::CHANGE_EVENT_KIND_READY);
    setTime(ready.mutable_time(), nowSeconds());
    stream->deliver(ready);
    return stream.get();
}

WatchStream::Step WatchStream::nextLocked()
{
    Step step;
    if (m_writing)
        return step;
    if (!m_queue.empty() && !m_endStatus) {
        m_current = std::move(m_queue.front());
        m_queue.pop_front();
        m_writing = true;
        step.write = true;
    } else if (m_endStatus && !m_finishCalled) {
        m_finishCalled = true;
        step.finish = *m_endStatus;
    }
    return step;
}

void WatchStream::perform(const Step& step)
{
    if (step.cancel)
        m_context->TryCancel();
    if (step.write)
        StartWrite(&m_current);
    if (step.finish)
        Finish(*step.finish);
}

void WatchStream::deliver(const epg::ChangeEvent& event)
{
    Step step;
    {
        std::lock_guard lock(m_mutex);
        if (m_endStatus)
            return;
        if (m_queue.size() >= m_hub.queueLimit()) {
            // Too far behind: end the stream (not with 16, so the client comes back).
            m_queue.clear();
            m_endStatus = grpc::Status(grpc::StatusCode::RESOURCE_EXHAUSTED,
                                       "This change stream fell behind; reconnect to catch up.");
            step.cancel = m_writing;  // a write that never completes would hold up Finish
        } else {
            m_queue.push_back(event);
        }
        Step next = nextLocked();
        step.write = next.write;
        step.finish = next.finish;
    }
    perform(step);
}

void WatchStream::end(int code, const std::string& message)
{
    Step step;
    {
        std::lock_guard lock(m_mutex);
        if (m_endStatus)
            return;
        m_queue.clear();
        m_endStatus = grpc::Status(grpc::StatusCode(code), message);
        step = nextLocked();
    }
    perform(step);
}

void WatchStream::OnWriteDone(bool ok)
{
    Step step;
    {
        std::lock_guard lock(m_mutex);
        m_writing = false;
        if (!ok && !m_endStatus) {
            m_queue.clear();
            m_endStatus = grpc::Status(grpc::StatusCode::CANCELLED, "The change stream was closed.");
        }
        step = nextLocked();
    }
    perform(step);
}

void WatchStream::OnCancel() { end(int(grpc::StatusCode::CANCELLED), "The change stream was closed."); }

void WatchStream::OnDone()
{
    m_hub.remove(this);
    auto self = std::move(m_self);  // last use of this object
}

}  // namespace tavrel::server
