/*
 * Runs the server binary as a child process and connects to it over TLS. The constructor makes the
 * certificates and the argument list, start() reads the child's output for ports and secrets, and
 * the channel and login methods then use what was read. Call start() before asking for a channel,
 * since the ports are unknown until then. Stopping or restarting drops the cached channels but
 * keeps the data directory, so a later start finds the same data.
 */
#include "test_server.h"

#include <QDebug>
#include <QFile>
#include <QRegularExpression>

#include <chrono>
#include <csignal>

#include "veltrum/console/v1/auth.grpc.pb.h"
#include "veltrum/identity/v1/auth.grpc.pb.h"

namespace tavrel::test {

namespace {
// The path comes from the environment, so TAVREL_SERVER must be set before a TestServer is built.
QString serverPath()
{
    return qEnvironmentVariable("TAVREL_SERVER");
}
}  // namespace

TestServer::TestServer(bool demo, QStringList extra)
{
    const QString pki = m_dir.path() + "/pki";
    // Blocks until the certificates are written, because the CA file is read just below.
    QProcess::execute(serverPath(), {"pki", "--out", pki});
    QFile ca(pki + "/ca.crt");
    if (ca.open(QIODevice::ReadOnly))
        m_ca = ca.readAll().toStdString();
    // Port 0 lets the system pick a free port for each listener; start() learns the real numbers
    // from the output.
    m_args = QStringList{"serve",       "--data",        dataDir(),   "--certs",     pki,
                         "--epg",       "127.0.0.1:0",   "--console", "127.0.0.1:0", "--identity",
                         "127.0.0.1:0", "--fetch-every", "0"};
    if (demo)
        m_args << "--demo";
    m_args << extra;
    // The child's error output goes to the test's own, while standard output stays readable for
    // start().
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
}

TestServer::~TestServer()
{
    stop();
}

bool TestServer::start(const QStringList& once)
{
    // A restart may get other ports, so old channels and ports are dropped. m_secrets is kept, and
    // a secret printed again replaces the old one.
    m_channels.clear();
    m_ports.clear();
    m_process.start(serverPath(), m_args + once);
    if (!m_process.waitForStarted(10000))
        return false;
    static const QRegularExpression listening("^listening (\\w+) [^ ]+:(\\d+)$");
    // Captures the user name and the secret, whose characters are those of the base32 alphabet.
    static const QRegularExpression secret("^(?:console|identity)\\s+(\\w+)\\s.*secret ([A-Z2-7]+)");
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (std::chrono::steady_clock::now() < deadline) {
        // Waits at most a second at a time, so that a child that has exited is noticed early and
        // the overall limit of 120 seconds is checked regularly.
        if (!m_process.canReadLine() && !m_process.waitForReadyRead(1000)) {
            if (m_process.state() != QProcess::Running)
                return false;
            continue;
        }
        while (m_process.canReadLine()) {
            const QString line = QString::fromUtf8(m_process.readLine()).trimmed();
            // Being ready is not enough: all three listeners must have announced a port.
            if (line == "ready")
                return m_ports.count("epg") && m_ports.count("console") && m_ports.count("identity");
            if (auto m = listening.match(line); m.hasMatch())
                m_ports[m.captured(1).toStdString()] = m.captured(2).toInt();
            if (auto m = secret.match(line); m.hasMatch())
                m_secrets[m.captured(1).toStdString()] = m.captured(2).toStdString();
        }
    }
    return false;
}

void TestServer::stop()
{
    m_channels.clear();
    if (m_process.state() == QProcess::NotRunning)
        return;
    ::kill(pid_t(m_process.processId()), SIGTERM);
    // Asks politely first and kills the process only when it has not ended within 15 seconds.
    if (!m_process.waitForFinished(15000)) {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
}

void TestServer::kill9()
{
    // The connections die with the process, so the next call must build new ones.
    m_channels.clear();
    m_process.kill();
    m_process.waitForFinished(5000);
}

// Gives an empty string for a user whose secret was not printed.
std::string TestServer::secretOf(const std::string& user) const
{
    auto it = m_secrets.find(user);
    return it == m_secrets.end() ? std::string() : it->second;
}

std::shared_ptr<grpc::Channel> TestServer::channel(int port, const std::string& name)
{
    // The key holds name and port, such as "localhost:40123", so the same listener reuses one
    // channel.
    const std::string key = name + ":" + std::to_string(port);
    auto& ch = m_channels[key];
    if (!ch) {
        grpc::SslCredentialsOptions ssl;
        ssl.pem_root_certs = m_ca;
        grpc::ChannelArguments args;
        args.SetSslTargetNameOverride(name);
        ch = grpc::CreateCustomChannel("127.0.0.1:" + std::to_string(port), grpc::SslCredentials(ssl), args);
    }
    return ch;
}

std::shared_ptr<grpc::Channel> TestServer::epg()
{
    return channel(m_ports["epg"], "localhost");
}
std::shared_ptr<grpc::Channel> TestServer::console()
{
    return channel(m_ports["console"], "console.tavrel-epg.test");
}
std::shared_ptr<grpc::Channel> TestServer::identity()
{
    return channel(m_ports["identity"], "identity.tavrel-epg.test");
}

// Bypasses the cache in channel(), so every call makes a new channel object with the caller's
// arguments.
std::shared_ptr<grpc::Channel> TestServer::epgWith(grpc::ChannelArguments args)
{
    grpc::SslCredentialsOptions ssl;
    ssl.pem_root_certs = m_ca;
    args.SetSslTargetNameOverride("localhost");
    return grpc::CreateCustomChannel("127.0.0.1:" + std::to_string(m_ports["epg"]), grpc::SslCredentials(ssl), args);
}

std::string TestServer::login(const std::string& user, const std::string& password)
{
    auto stub = veltrum::console::v1::AuthService::NewStub(console());
    grpc::ClientContext ctx;
    veltrum::console::v1::LoginRequest req;
    req.set_username(user);
    req.set_password(password);
    veltrum::console::v1::LoginResponse resp;
    const auto status = stub->Login(&ctx, req, &resp);
    if (!status.ok())
        qWarning() << "login of" << user.c_str() << "failed:" << status.error_message().c_str();
    // After a failure the token is empty, and the warning above holds the reason.
    return resp.token();
}

std::string TestServer::identityLogin(const std::string& user, const std::string& password)
{
    auto stub = veltrum::identity::v1::AuthService::NewStub(identity());
    grpc::ClientContext ctx;
    veltrum::identity::v1::LoginRequest req;
    req.set_username(user);
    req.set_password(password);
    veltrum::identity::v1::LoginResponse resp;
    const auto status = stub->Login(&ctx, req, &resp);
    if (!status.ok())
        qWarning() << "identity login of" << user.c_str() << "failed:" << status.error_message().c_str();
    return resp.token();
}

void authorize(grpc::ClientContext& context, const std::string& token, const std::string& app)
{
    // An empty token or app leaves its header out altogether, which lets tests call without
    // signing in.
    if (!token.empty())
        context.AddMetadata("authorization", "Bearer " + token);
    if (!app.empty())
        context.AddMetadata("x-veltrum-app", app);
    // Bounds the call to 20 seconds. A caller that wants another limit must set it after this,
    // since the later value replaces this one.
    context.set_deadline(std::chrono::system_clock::now() + std::chrono::seconds(20));
}

int64_t nowSeconds()
{
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

google::protobuf::Timestamp ts(int64_t seconds)
{
    google::protobuf::Timestamp t;
    t.set_seconds(seconds);
    return t;
}

}  // namespace tavrel::test
