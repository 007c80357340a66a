/*
 * Builds TLS channels for gRPC endpoints. Both factories use channelArguments() and end in
 * makeChannel(), which adds the update interceptor; they differ in the roots they trust and in the
 * user agent. createChannel() joins the platform's roots with the given CA, while
 * createIdentityChannel() passes the CA alone.
 */
#include "api/channels.h"

#include <QList>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSysInfo>

#include <grpc/grpc_security_constants.h>
#include <grpcpp/create_channel.h>
#include <grpcpp/security/credentials.h>
#include <grpcpp/support/channel_arguments.h>
#include <grpcpp/support/client_interceptor.h>

#include "api/grpc_library.h"
#include "api/update_channel.h"
#include "update/app_identity.h"

namespace {

constexpr int kIdleTimeoutMs = 300'000;
// There is no separate connect timeout: the minimum reconnect backoff bounds each
// connect and handshake attempt.
constexpr int kConnectTimeoutMs = 10'000;
// A silent connection is pinged after 30 s and dropped when the answer takes longer than 20 s, so
// a dead link shows after about 50 s.
constexpr int kKeepAliveTimeMs = 30'000;
constexpr int kKeepAliveTimeoutMs = 20'000;
// The backoff's growth (×1.6) and jitter (±0.2) are gRPC's own and not settable.
constexpr int kInitialBackoffMs = 1'000;
// Before jitter the waits between attempts run 1 s, 1.6 s, 2.56 s and so on, up to 120 s.
constexpr int kMaxBackoffMs = 120'000;

grpc::ChannelArguments channelArguments(const Endpoint& endpoint)
{
    grpc::ChannelArguments args;
    args.SetInt(GRPC_ARG_CLIENT_IDLE_TIMEOUT_MS, kIdleTimeoutMs);
    args.SetInt(GRPC_ARG_MIN_RECONNECT_BACKOFF_MS, kConnectTimeoutMs);
    args.SetInt(GRPC_ARG_INITIAL_RECONNECT_BACKOFF_MS, kInitialBackoffMs);
    args.SetInt(GRPC_ARG_MAX_RECONNECT_BACKOFF_MS, kMaxBackoffMs);
    args.SetInt(GRPC_ARG_KEEPALIVE_TIME_MS, kKeepAliveTimeMs);
    args.SetInt(GRPC_ARG_KEEPALIVE_TIMEOUT_MS, kKeepAliveTimeoutMs);
    // Pings are sent only while a call is open.
    args.SetInt(GRPC_ARG_KEEPALIVE_PERMIT_WITHOUT_CALLS, 0);
    // Without this the client stops pinging an idle watch stream after two pings.
    args.SetInt(GRPC_ARG_HTTP2_MAX_PINGS_WITHOUT_DATA, 0);
    const std::string authority = endpoint.requestAuthority().toStdString();
    // requestAuthority() returns the given authority unchanged here, so no port is added to the
    // name that TLS verifies.
    if (endpoint.authority())
        args.SetSslTargetNameOverride(authority);
    args.SetString(GRPC_ARG_DEFAULT_AUTHORITY, authority);
    return args;
}

std::shared_ptr<grpc::Channel> makeChannel(const Endpoint& endpoint, std::string roots, grpc::ChannelArguments args)
{
    holdGrpcLibrary();
    grpc::SslCredentialsOptions options;
    // Roots given here replace gRPC's default ones, which is why createChannel() has to add the
    // platform's itself.
    options.pem_root_certs = std::move(roots);
    std::vector<std::unique_ptr<grpc::experimental::ClientInterceptorFactoryInterface>> hooks;
    hooks.push_back(createUpdateChannelInterceptor());
    return grpc::experimental::CreateCustomChannelWithInterceptors(
        endpoint.text().toStdString(), grpc::SslCredentials(options), args, std::move(hooks));
}

// The platform's trusted roots as one PEM bundle, read once.
const std::string& systemRoots()
{
    // A function-local static is initialised once, even with several threads; later changes to the
    // system's certificates show only after a restart.
    static const std::string pem = [] {
        std::string bundle;
        for (const QSslCertificate& certificate : QSslConfiguration::systemCaCertificates())
            bundle += certificate.toPem().toStdString();
        return bundle;
    }();
    return pem;
}

QByteArray osName()
{
#if defined(Q_OS_MACOS)
    return "macOS";
#elif defined(Q_OS_WIN)
    return "Windows";
#elif defined(Q_OS_LINUX)
    return "Linux";
#else
    return QSysInfo::kernelType().toLatin1();
#endif
}

}  // namespace

QByteArray userAgent()
{
    return QByteArray("Tavrel EPG ") + AppIdentity::current().version.toUtf8() + ' ' + osName();
}

std::shared_ptr<grpc::Channel> createChannel(const Endpoint& endpoint, const QByteArray& ca)
{
    std::string roots = systemRoots();
    // Keeps the last line of one PEM block from running into the first line of the next.
    roots += '\n';
    roots += ca.toStdString();
    return makeChannel(endpoint, std::move(roots), channelArguments(endpoint));
}

std::shared_ptr<grpc::Channel> createIdentityChannel(const QByteArray& ca, const Endpoint& endpoint)
{
    grpc::ChannelArguments args = channelArguments(endpoint);
    // gRPC appends its own name and version after this prefix.
    args.SetUserAgentPrefix(userAgent().toStdString());
    return makeChannel(endpoint, ca.toStdString(), std::move(args));
}
