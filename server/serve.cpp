#include "serve.h"

#include <grpcpp/grpcpp.h>
#include <malloc.h>
#include <signal.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <thread>

#include "auth/password_hash.h"
#include "auth/session_book.h"
#include "auth/sign_in.h"
#include "clock.h"
#include "demo.h"
#include "demo_feeds.h"
#include "demo_scout.h"
#include "feeds/demo_feed_host.h"
#include "feeds/feed_fetcher.h"
#include "feeds/fetch_desk.h"
#include "feeds/fetch_schedule.h"
#include "demo_weekly_and_csv.h"
#include "guide/audit_pages.h"
#include "guide/channel_book.h"
#include "guide/revision_desk.h"
#include "guide/schedule_book.h"
#include "guide/source_desk.h"
#include "imports/import_desk.h"
#include "log.h"
#include "patterns/pattern_desk.h"
#include "patterns/pattern_refresher.h"
#include "rpc/audit_service.h"
#include "rpc/channel_service.h"
#include "rpc/console_auth_service.h"
#include "rpc/identity_auth_service.h"
#include "rpc/import_service.h"
#include "rpc/pattern_service.h"
#include "rpc/request_errors.h"
#include "rpc/revision_service.h"
#include "rpc/schedule_service.h"
#include "rpc/scout_service.h"
#include "rpc/source_service.h"
#include "rpc/unary_call.h"
#include "rpc/watch_service.h"
#include "scout/catalog_scan.h"
#include "scout/scout_desk.h"
#include "serve_options.h"
#include "storage/sqlite_storage.h"
#include "updates/update_listener.h"
#include "veltrum/console/v1/auth.pb.h"
#include "watch/change_hub.h"

namespace tavrel::server {

namespace {

std::string readFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("Cannot read " + path.string() + ".");
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string chomp(std::string s)
{
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r'))
        s.pop_back();
    return s;
}

// Without --demo, an empty database gets one owner whose password comes from a file or an
// environment variable; nothing is built in.
void ensureOwner(Storage& storage, const ServeOptions& o)
{
    bool empty = false;
    storage.read([&](Transaction& tx) { empty = tx.accounts().empty() && tx.persons().empty(); });
    if (!empty)
        return;
    std::string password;
    if (!o.ownerPasswordFile.empty()) {
        password = chomp(readFile(o.ownerPasswordFile));
    } else if (!o.ownerPasswordEnv.empty()) {
        const char* value = std::getenv(o.ownerPasswordEnv.c_str());
        if (!value)
            throw std::runtime_error("The environment variable " + o.ownerPasswordEnv + " is not set.");
        password = value;
    } else {
        throw std::runtime_error("The database has no accounts yet. Give the first owner's password with "
                                 "--owner-password-file FILE or --owner-password-env VAR.");
    }
    if (password.size() < 12)
        throw std::runtime_error("The first owner's password needs at least 12 characters.");
    AccountRecord a;
    a.username = o.ownerName;
    a.passwordHash = password::hash(password);
    a.roles = {veltrum::console::v1::ROLE_OWNER};
    a.createdAt = nowSeconds();
    storage.write([&](Transaction& tx) { tx.putAccount(a); });
    logLine("created the owner account " + o.ownerName);
}

struct Listener {
    const char* name;
    std::string address;
    std::string certFile;
    int maxMessageBytes;
    std::vector<grpc::Service*> services;
    std::unique_ptr<grpc::Server> server;
    int port = 0;
};

void start(Listener& l, const std::filesystem::path& certs)
{
    grpc::SslServerCredentialsOptions ssl(GRPC_SSL_DONT_REQUEST_CLIENT_CERTIFICATE);
    ssl.pem_key_cert_pairs.push_back(
        {readFile(certs / (l.certFile + ".key")), readFile(certs / (l.certFile + ".crt"))});
    grpc::ServerBuilder builder;
    builder.AddListeningPort(l.address, grpc::SslServerCredentials(ssl), &l.port);
    builder.SetMaxReceiveMessageSize(l.maxMessageBytes);
    for (auto* s : l.services)
        builder.RegisterService(s);
    std::vector<std::unique_ptr<grpc::experimental::ServerInterceptorFactoryInterface>> interceptors;
    interceptors.push_back(std::make_unique<RequestErrorsFactory>());
    builder.experimental().SetInterceptorCreators(std::move(interceptors));
    // The console pings every 30 s on its idle watch stream: accept pings down to 10 s
    // apart without data. A client that pings faster is sent away after gRPC's usual two
    // strikes.
    builder.AddChannelArgument(GRPC_ARG_HTTP2_MIN_RECV_PING_INTERVAL_WITHOUT_DATA_MS, 10000);
    builder.AddChannelArgument(GRPC_ARG_KEEPALIVE_PERMIT_WITHOUT_CALLS, 1);
    // Old connections are closed gracefully so clients reconnect between calls.
    builder.AddChannelArgument(GRPC_ARG_MAX_CONNECTION_AGE_MS, 3000 * 1000);
    builder.AddChannelArgument(GRPC_ARG_MAX_CONNECTION_AGE_GRACE_MS, 60 * 1000);
    l.server = builder.BuildAndStart();
    if (!l.server || l.port == 0)
        throw std::runtime_error(std::string("Cannot listen on ") + l.address + " for the " + l.name
                                 + " endpoint (address in use or not valid).");
}

// Calls waiting for a worker; past these a caller is told the server is busy at once
// rather than wait behind a flood.
constexpr size_t kMaxQueuedCalls = 512;
constexpr size_t kMaxQueuedSignIns = 16;
constexpr size_t kMaxQueuedFetches = 64;

// Password hashing takes a whole core per check: at most half the cores, so the other half
// keep serving signed-in users.
int signInWorkers()
{
    return int(std::clamp(std::thread::hardware_concurrency() / 2, 1u, 4u));
}

std::string hostOf(const std::string& address)
{
    const auto colon = address.rfind(':');
    return colon == std::string::npos ? address : address.substr(0, colon);
}

// The options checked the port already.
int portOf(const std::string& address)
{
    return std::atoi(address.substr(address.rfind(':') + 1).c_str());
}

// "[::1]" as a socket takes it: "::1".
std::string bareHost(std::string host)
{
    if (host.size() >= 2 && host.front() == '[' && host.back() == ']')
        host = host.substr(1, host.size() - 2);
    return host;
}

}  // namespace

int runServe(const ServeOptions& o)
{
    // A week of programmes is a few hundred kilobytes per call. glibc would map and unmap
    // such buffers each time, and page faults are costly on virtual machines: keep them
    // in the heap.
    mallopt(M_MMAP_THRESHOLD, 64 << 20);
    mallopt(M_TRIM_THRESHOLD, 256 << 20);

    // Signals are taken by sigwait below, so every thread started from here blocks them.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);

    // What the server writes (the database, its journal) is for its own user only.
    umask(077);

    try {
        std::filesystem::create_directories(o.dataDir);
        const std::filesystem::path certs(o.certsDir);
        SqliteStorage storage((std::filesystem::path(o.dataDir) / "tavrel-epg.sqlite").string());
        SessionBook sessions(storage, o.idleTimeout, o.sessionLifetime);
        SignIn signIn(storage, sessions);
        ChangeHub hub(sessions, o.heartbeatSeconds, size_t(o.watchQueue), size_t(o.watchStreams));
        ChannelBook channels(storage, hub);
        ScheduleBook schedule(storage, hub);
        RevisionDesk revisions(storage, hub);
        SourceDesk sources(storage, hub);
        FetchLimits limits;
        limits.timeoutSeconds = o.fetchTimeout;
        limits.maxBytes = o.feedMaxBytes;
        limits.caFile = o.feedCaFile;
        FeedFetcher fetcher(limits);
        FetchDesk fetches(storage, hub, revisions, fetcher);
        AuditPages audit(storage);
        ImportDesk imports(storage, hub);
        PatternDesk patterns(storage, hub);
        ScoutDesk scout(storage, hub, catalogScanner(fetcher),
                        [&sources](const veltrum::epg::v1::Proposal& p, const std::string& user, int64_t now) {
                            return sources.propose(user, p, now);
                        });
        // Runs a crash left running are over: they read as failed, and a new run may start.
        scout.recoverInterrupted(nowSeconds());

        // The demo's sources point at the demo feed host, so it listens before the seed.
        std::unique_ptr<DemoFeedHost> feedHost;
        if (o.demo) {
            const auto begun = std::chrono::steady_clock::now();
            feedHost = std::make_unique<DemoFeedHost>();
            addDemoFeeds(*feedHost);
            addDemoCatalogFeeds(*feedHost);
            feedHost->start(lastDemoFeedPort(storage));
            seedDemo({storage, channels, schedule, revisions, feedHost->base()}, o.demoPassword, nowSeconds());
            pointDemoSourcesAt(storage, feedHost->base());
            seedDemoScout(storage, feedHost->base(), nowSeconds());
            logLine("demo data ready in "
                    + std::to_string(
                        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - begun)
                            .count())
                    + " ms");
            seedWeeklyAndCsvDemo(storage, patterns, imports, nowSeconds());
            printDemoAccounts(storage, o.demoPassword, std::cout);
        } else {
            ensureOwner(storage, o);
        }

        ThreadPool pool(o.workers, kMaxQueuedCalls);
        ThreadPool signInPool(signInWorkers(), kMaxQueuedSignIns);
        ThreadPool fetchPool(o.fetchWorkers, kMaxQueuedFetches);
        // The first round waits a little, so a server that just started serves its first calls
        // before it downloads.
        const std::chrono::seconds fetchEvery(o.fetchEvery);
        FetchSchedule fetchJob(storage, fetches, fetchEvery, o.fetchWorkers,
                               std::min(fetchEvery, std::chrono::seconds(10)));
        UpdatePolicy policy{o.appLatest, o.appMinimum, o.appRefuseBelow};
        RpcEnv env{pool,  signInPool, sessions, signIn,  policy,    channels, schedule, revisions,
                   audit, hub,        sources,  fetches, fetchPool, imports,  patterns, scout};
        ConsoleAuthService consoleAuth(env);
        IdentityAuthService identityAuth(env);
        ChannelService channelService(env);
        ScheduleService scheduleService(env);
        RevisionService revisionService(env);
        SourceService sourceService(env);
        AuditService auditService(env);
        WatchService watchService(env);
        ImportService importService(env);
        PatternService patternService(env);
        ScoutService scoutService(env);
        PatternRefresher refresher(patterns);

        Listener listeners[] = {
            {"epg",
             o.epgAddress,
             "epg",
             kEpgMessageBytes,
             {&channelService, &scheduleService, &revisionService, &sourceService, &auditService, &watchService,
              &importService, &patternService, &scoutService},
             nullptr,
             0},
            {"console", o.consoleAddress, "console", kSignInMessageBytes, {&consoleAuth}, nullptr, 0},
            {"identity", o.identityAddress, "identity", kSignInMessageBytes, {&identityAuth}, nullptr, 0},
        };
        for (auto& l : listeners)
            start(l, certs);
        std::unique_ptr<UpdateListener> updates;
        int updatesPort = 0;
        if (!o.updatesDir.empty()) {
            updates = std::make_unique<UpdateListener>(o.updatesDir, (certs / "epg.crt").string(),
                                                       (certs / "epg.key").string());
            updatesPort = updates->start(bareHost(hostOf(o.updatesAddress)), portOf(o.updatesAddress));
        }
        hub.start();
        refresher.start();
        for (auto& l : listeners)
            std::cout << "listening " << l.name << " " << hostOf(l.address) << ":" << l.port << "\n";
        if (feedHost)
            std::cout << "listening feeds " << feedHost->base().substr(std::strlen("http://")) << "\n";
        if (updates)
            std::cout << "listening updates " << hostOf(o.updatesAddress) << ":" << updatesPort << "\n";
        std::cout << "ready" << std::endl;
        fetchJob.start();
        logLine("ready");

        int received = 0;
        sigwait(&signals, &received);
        logLine(std::string("stopping on ") + (received == SIGINT ? "SIGINT" : "SIGTERM"));
        refresher.stop();
        // Downloads under way end at once; the fetch job and workers then drain quickly.
        fetcher.stop();
        fetchJob.stop();
        scout.stop();
        if (updates)
            updates->stop();
        hub.stop();
        const auto deadline = std::chrono::system_clock::now() + std::chrono::seconds(5);
        for (auto& l : listeners)
            l.server->Shutdown(deadline);
        for (auto& l : listeners)
            l.server->Wait();
        try {
            sessions.storeUses();
        } catch (const std::exception& e) {
            logLine(std::string("could not store the last use of sessions: ") + e.what());
        }
        // The pool drains before the books and the database go away.
    } catch (const std::exception& e) {
        logLine(std::string("cannot serve: ") + e.what());
        std::cerr << "tavrel-epg-server serve: " << e.what() << "\n";
        return 1;
    }
    logLine("stopped");
    return 0;
}

}  // namespace tavrel::server
