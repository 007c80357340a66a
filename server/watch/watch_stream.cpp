/*
 * Runs one change stream from the incoming call to its last reaction. open hands the reactor back
 * without waiting for the session check, which a pool worker makes; after that, batches from the
 * hub pass through one queue and leave as one write at a time, each finished write asking for the
 * next. The queue and the end status change under the stream's mutex, where nextLocked picks a
 * step, and perform carries it out after the lock is released. The first end status set is kept,
 * and Finish waits until no write is outstanding.
 */
#include "watch/watch_stream.h"

#include "clock.h"
#include "guide/timestamps.h"
#include "rpc/rpc_env.h"
#include "rpc/unary_call.h"
#include "watch/change_hub.h"

namespace epg = veltrum::epg::v1;

namespace tavrel::server {

namespace {
// READY and heartbeats pass the type filter, so a stream that asked for one object type still gets
// them.
bool control(const epg::ChangeEvent& e)
{
    return e.kind() == epg::CHANGE_EVENT_KIND_READY || e.kind() == epg::CHANGE_EVENT_KIND_HEARTBEAT;
}
}  // namespace

grpc::ServerWriteReactor<epg::ChangeEvent>* WatchStream::open(RpcEnv& env, grpc::CallbackServerContext* context,
                                                              const epg::WatchRequest* request)
{
    auto stream = std::make_shared<WatchStream>(env.hub, context, env.hub.nextOpenOrder());
    stream->m_self = stream;
    try {
        env.policy.apply(context);
    } catch (const ServiceError& e) {
        stream->end(int(e.code()), e.what());
        return stream.get();
    }
    std::vector<std::string> types(request->object_types().begin(), request->object_types().end());
    const bool queued = env.pool.post(
        [stream, &env, types = std::move(types)]() mutable { admit(std::move(stream), env, std::move(types)); });
    if (!queued)
        stream->end(int(Code::ResourceExhausted), kBusy);
    return stream.get();
}

void WatchStream::admit(std::shared_ptr<WatchStream> stream, RpcEnv& env, std::vector<std::string> types)
{
    Caller caller;
    try {
        caller = env.sessions.authorize(authorizationOf(stream->m_context), nowSeconds());
        checkAccess(Access::Read, caller);
    } catch (const ServiceError& e) {
        stream->end(int(e.code()), e.what());
        return;
    } catch (const std::exception&) {
        // 13 is gRPC's INTERNAL; the exception's own text is not sent to the client.
        stream->end(13, "The server could not open the change stream.");
        return;
    }
    auto ready = std::make_shared<ChangeBatch>(1);
    ready->front().set_kind(epg::CHANGE_EVENT_KIND_READY);
    setTime(ready->front().mutable_time(), nowSeconds());

    std::shared_ptr<Subscriber> evicted;
    Step step;
    {
        std::lock_guard lock(stream->m_mutex);
        if (stream->m_endStatus || stream->m_done)
            return;  // the client left while its session was checked
        // Set before the hub learns of the stream, because tokenHash() reads it without the lock.
        stream->m_tokenHash = caller.tokenHash;
        stream->m_types.insert(types.begin(), types.end());
        // READY goes first: whatever the hub delivers from now on queues behind it.
        stream->m_queue.push_back(std::move(ready));
        // Joined under the lock that OnDone takes to set m_done before it calls remove. So a
        // stream is either turned away above or added before its removal, and never left in the
        // hub after it.
        evicted = stream->m_hub.add(stream);
        step = stream->nextLocked();
    }
    stream->perform(step);
    if (evicted)
        evicted->end(int(Code::ResourceExhausted),
                     "This session opened more change streams than the server keeps; this one, its oldest, was "
                     "closed.");
}

WatchStream::Step WatchStream::nextLocked()
{
    Step step;
    if (m_writing)
        return step;
    if (m_endStatus) {
        if (!m_finishCalled) {
            m_finishCalled = true;
            step.finish = *m_endStatus;
        }
        return step;
    }
    while (!m_queue.empty()) {
        const ChangeBatch& batch = *m_queue.front();
        // Skips events the client did not ask for. With types {b} and a batch of types a, b, a,
        // m_next goes from 0 to 1, the b event is written and m_next becomes 2; the next call
        // moves it to 3 and drops the batch.
        while (m_next < batch.size() && !control(batch[m_next]) && !wants(batch[m_next].object_type()))
            ++m_next;
        if (m_next < batch.size()) {
            m_current = batch[m_next++];
            m_writing = true;
            step.write = true;
            return step;
        }
        m_queue.pop_front();
        m_next = 0;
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

void WatchStream::deliver(std::shared_ptr<const ChangeBatch> batch)
{
    Step step;
    {
        std::lock_guard lock(m_mutex);
        if (m_endStatus)
            return;
        // A batch stays at the front until its last event has been taken, so one that is partly
        // written still counts here.
        if (m_queue.size() >= m_hub.queueLimit()) {
            // Too far behind: end the stream (not with 16, so the client comes back).
            m_queue.clear();
            m_endStatus = grpc::Status(grpc::StatusCode::RESOURCE_EXHAUSTED,
                                       "This change stream fell behind; reconnect to catch up.");
            step.cancel = m_writing;  // a write that never completes would hold up Finish
        } else {
            m_queue.push_back(std::move(batch));
        }
        // Taken over field by field, so that the cancel flag set above is not overwritten.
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
        // A status already set stays: when deliver cancels a stream that fell behind, the failed
        // write must not replace RESOURCE_EXHAUSTED with CANCELLED.
        if (!ok && !m_endStatus) {
            m_queue.clear();
            m_endStatus = grpc::Status(grpc::StatusCode::CANCELLED, "The change stream was closed.");
        }
        step = nextLocked();
    }
    perform(step);
}

void WatchStream::OnCancel()
{
    end(int(grpc::StatusCode::CANCELLED), "The change stream was closed.");
}

void WatchStream::OnDone()
{
    {
        std::lock_guard lock(m_mutex);
        m_done = true;
    }
    m_hub.remove(this);
    auto self = std::move(m_self);  // last use of this object, unless a worker still holds it
}

}  // namespace tavrel::server
