/*
 * Gives the fake gRPC services a locked call log, a TLS server on a free loopback port and a way
 * to hold a handler open. Handlers call record() on gRPC threads while the test thread queries the
 * log.
 */
#include "tls_test_server.h"

#include <algorithm>
#include <thread>

#include <grpcpp/security/server_credentials.h>
#include <grpcpp/server_builder.h>

void CallLog::record(const grpc::ServerContext* context, std::string method)
{
    SeenCall call;
    call.method = std::move(method);
    // The metadata refers to memory owned by the call's context, so it is copied to outlive the
    // handler.
    for (const auto& [key, value] : context->client_metadata())
        call.metadata.emplace(std::string(key.data(), key.size()), std::string(value.data(), value.size()));
    const auto left = context->deadline() - std::chrono::system_clock::now();
    // A call without a deadline arrives with one in the far future, so anything from 24 hours up
    // is left unset.
    if (left < std::chrono::hours(24))
        call.deadlineLeft = std::chrono::duration_cast<std::chrono::milliseconds>(left);
    const grpc::string_ref authority = context->ExperimentalGetAuthority();
    call.authority.assign(authority.data(), authority.size());
    std::lock_guard lock(m_mutex);
    m_calls.push_back(std::move(call));
}

std::optional<SeenCall> CallLog::last(const std::string& method) const
{
    std::lock_guard lock(m_mutex);
    // Searched from the back, so repeated calls yield the newest.
    for (auto it = m_calls.rbegin(); it != m_calls.rend(); ++it) {
        if (it->method == method)
            return *it;
    }
    return std::nullopt;
}

int CallLog::count(const std::string& method) const
{
    std::lock_guard lock(m_mutex);
    return int(std::count_if(m_calls.begin(), m_calls.end(), [&](const SeenCall& c) { return c.method == method; }));
}

void CallLog::clear()
{
    std::lock_guard lock(m_mutex);
    m_calls.clear();
}

TlsTestServer::TlsTestServer(const QByteArray& certificate, const QByteArray& key,
                             const std::vector<grpc::Service*>& services)
{
    grpc::SslServerCredentialsOptions options;
    options.pem_key_cert_pairs.push_back({key.toStdString(), certificate.toStdString()});
    grpc::ServerBuilder builder;
    builder.AddListeningPort("127.0.0.1:0", grpc::SslServerCredentials(options), &m_port);
    for (grpc::Service* service : services)
        builder.RegisterService(service);
    // Null when the server cannot start, which the destructor allows for.
    m_server = builder.BuildAndStart();
}

TlsTestServer::~TlsTestServer()
{
    // Calls still running after one second are cancelled, which also releases handlers in
    // waitUntilCancelled().
    if (m_server)
        m_server->Shutdown(std::chrono::system_clock::now() + std::chrono::seconds(1));
}

void waitUntilCancelled(grpc::ServerContext* context, std::chrono::milliseconds limit)
{
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!context->IsCancelled() && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
}
