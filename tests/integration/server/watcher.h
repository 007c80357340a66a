/*
 * Opens one server-side change stream when it is constructed and lets a test pull events from it
 * synchronously. The constructor sends the request, next() blocks on the reader, and finish()
 * collects the final status.
 */
#pragma once

#include <grpcpp/grpcpp.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "test_server.h"
#include "veltrum/epg/v1/watch.grpc.pb.h"

namespace tavrel::test {

// A blocking change-stream client for the integration tests.
class Watcher {
public:
    Watcher(std::shared_ptr<grpc::Channel> channel, const std::string& token, std::vector<std::string> types = {})
        : m_stub(veltrum::epg::v1::WatchService::NewStub(channel))
    {
        authorize(m_context, token);
        // The deadline covers the whole stream, not one read, so a next() blocked on a silent
        // server gives up 60 seconds after construction.
        m_context.set_deadline(std::chrono::system_clock::now() + std::chrono::seconds(60));
        veltrum::epg::v1::WatchRequest req;
        for (auto& t : types)
            req.add_object_types(t);
        m_reader = m_stub->Watch(&m_context, req);
    }
    // The next message other than a heartbeat; false when the stream ended.
    bool next(veltrum::epg::v1::ChangeEvent* out, bool skipHeartbeats = true)
    {
        while (m_reader->Read(out))
            if (!skipHeartbeats || out->kind() != veltrum::epg::v1::CHANGE_EVENT_KIND_HEARTBEAT)
                return true;
        return false;
    }
    // Call it once, after next() has returned false, so that no message is left unread.
    grpc::Status finish() { return m_reader->Finish(); }
    void cancel() { m_context.TryCancel(); }

private:
    std::unique_ptr<veltrum::epg::v1::WatchService::Stub> m_stub;
    grpc::ClientContext m_context;
    std::unique_ptr<grpc::ClientReader<veltrum::epg::v1::ChangeEvent>> m_reader;
};

}  // namespace tavrel::test
