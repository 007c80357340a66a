#pragma once

#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <QByteArray>

#include <grpcpp/server.h>
#include <grpcpp/server_context.h>

// What a test server saw of one call: its metadata, the deadline left when it arrived
// (none for a call without one) and the :authority it was addressed to.
struct SeenCall {
    std::string method;
    std::multimap<std::string, std::string> metadata;
    std::optional<std::chrono::milliseconds> deadlineLeft;
    std::string authority;

    std::optional<std::string> header(const std::string& key) const
    {
        const auto it = metadata.find(key);
        return it == metadata.end() ? std::nullopt : std::optional(it->second);
    }
};

// Calls seen by the fake services, written on gRPC threads and read by the test.
class CallLog {
public:
    void record(const grpc::ServerContext* context, std::string method);
    std::optional<SeenCall> last(const std::string& method) const;
    int count(const std::string& method) const;
    void clear();

private:
    mutable std::mutex m_mutex;
    std::vector<SeenCall> m_calls;
};

// A gRPC server on 127.0.0.1 (a port of the kernel's choice) presenting one certificate.
class TlsTestServer {
public:
    TlsTestServer(const QByteArray& certificate, const QByteArray& key, const std::vector<grpc::Service*>& services);
    ~TlsTestServer();
    int port() const { return m_port; }

private:
    std::unique_ptr<grpc::Server> m_server;
    int m_port = 0;
};

// Blocks a handler until the client gives up (cancel or deadline) or `limit` passes.
void waitUntilCancelled(grpc::ServerContext* context, std::chrono::milliseconds limit = std::chrono::seconds(10));
