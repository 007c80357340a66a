#pragma once

#include <grpcpp/grpcpp.h>

#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "veltrum/epg/v1/watch.pb.h"
#include "watch/subscriber.h"

namespace tavrel::server {

struct RpcEnv;
class ChangeHub;

// One Watch call: a callback reactor, so open streams hold no thread. Events queue per
// stream, one entry per write; a stream that falls too far behind ends (the client
// reconnects and reloads) rather than hold up writers.
class WatchStream : public grpc::ServerWriteReactor<veltrum::epg::v1::ChangeEvent>, public Subscriber {
public:
    static grpc::ServerWriteReactor<veltrum::epg::v1::ChangeEvent>*
    open(RpcEnv& env, grpc::CallbackServerContext* context, const veltrum::epg::v1::WatchRequest* request);

    WatchStream(ChangeHub& hub, grpc::CallbackServerContext* context, uint64_t openOrder)
        : m_hub(hub)
        , m_context(context)
    {
        m_openOrder = openOrder;
    }

    void deliver(std::shared_ptr<const ChangeBatch> batch) override;
    void end(int code, const std::string& message) override;

    void OnWriteDone(bool ok) override;
    void OnCancel() override;
    void OnDone() override;

private:
    // On a worker, never on gRPC's own threads: checks the caller's session (a database
    // read), then joins the hub and sends READY.
    static void admit(std::shared_ptr<WatchStream> stream, RpcEnv& env, std::vector<std::string> types);

    // What to do once the lock is released: gRPC may run reactions on the calling thread.
    struct Step {
        bool write = false;
        std::optional<grpc::Status> finish;
        bool cancel = false;
    };
    void perform(const Step& step);
    Step nextLocked();

    ChangeHub& m_hub;
    grpc::CallbackServerContext* m_context;
    std::shared_ptr<WatchStream> m_self;  // keeps the reactor alive until OnDone

    std::mutex m_mutex;
    std::deque<std::shared_ptr<const ChangeBatch>> m_queue;
    size_t m_next = 0;  // the next event of the queue's first batch
    veltrum::epg::v1::ChangeEvent m_current;
    bool m_writing = false;
    std::optional<grpc::Status> m_endStatus;  // set once the stream is to end
    bool m_finishCalled = false;
    bool m_done = false;  // OnDone ran: the stream may not join the hub any more
};

}  // namespace tavrel::server
