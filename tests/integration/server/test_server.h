#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <google/protobuf/timestamp.pb.h>
#include <grpcpp/grpcpp.h>

#include <map>
#include <memory>
#include <string>

namespace tavrel::test {

inline constexpr const char* kDemoPassword = "demo-pass-2026";

// Starts the real tavrel-epg-server on free loopback ports with a fresh database and
// certificates, and hands out TLS channels and signed-in call contexts to it.
class TestServer {
public:
    // `demo` seeds the demo data; `extra` adds serve flags.
    explicit TestServer(bool demo = true, QStringList extra = {});
    ~TestServer();

    // Starts the server (again, on the same data directory after a crash) and waits for
    // "ready"; `once` adds serve flags for this start only. False when it did not come up.
    bool start(const QStringList& once = {});
    void stop();  // SIGTERM and wait
    void kill9();  // no chance to clean up

    QString dataDir() const { return m_dir.path() + "/data"; }
    qint64 pid() const { return m_process.processId(); }
    // Second-factor secret printed at start for a demo account or person.
    std::string secretOf(const std::string& user) const;

    std::shared_ptr<grpc::Channel> epg();
    std::shared_ptr<grpc::Channel> console();
    std::shared_ptr<grpc::Channel> identity();
    // A separate EPG channel with its own arguments (never shared with other calls).
    std::shared_ptr<grpc::Channel> epgWith(grpc::ChannelArguments args);

    // Console sign-in; empty on failure (the test then fails on its first call).
    std::string login(const std::string& user, const std::string& password = kDemoPassword);
    std::string identityLogin(const std::string& user, const std::string& password = kDemoPassword);

private:
    std::shared_ptr<grpc::Channel> channel(int port, const std::string& name);

    QTemporaryDir m_dir;
    QStringList m_args;
    QProcess m_process;
    std::map<std::string, int> m_ports;
    std::map<std::string, std::string> m_secrets;
    std::string m_ca;
    std::map<std::string, std::shared_ptr<grpc::Channel>> m_channels;
};

// Puts the bearer token and the console's app header on a call.
void authorize(grpc::ClientContext& context, const std::string& token, const std::string& app = "tavrel-epg/1.0.0+10");

// Time helpers.
int64_t nowSeconds();
google::protobuf::Timestamp ts(int64_t seconds);

}  // namespace tavrel::test
