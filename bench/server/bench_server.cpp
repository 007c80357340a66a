// bench-server: the reference server over loopback TLS. Seeds a database (1,000 channels,
// one channel with 2,000 programmes in a week), starts the real binary and measures
// GetSchedule and ListChannels latency (idle and during a sign-in flood), write throughput
// with 4 clients, and the time for one write to reach 100 watch streams.
#include <grpcpp/grpcpp.h>
#include <malloc.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <time.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <mutex>
#include <regex>
#include <sstream>
#include <thread>

#include "auth/password_hash.h"
#include "guide/change.h"
#include "guide/schedule_book.h"
#include "pki.h"
#include "rpc/schedule_response.h"
#include "storage/sqlite_storage.h"
#include "veltrum/console/v1/auth.grpc.pb.h"
#include "veltrum/console/v1/auth.pb.h"
#include "veltrum/epg/v1/channels.grpc.pb.h"
#include "veltrum/epg/v1/schedule.grpc.pb.h"
#include "veltrum/epg/v1/watch.grpc.pb.h"

namespace epg = veltrum::epg::v1;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int64_t kHour = 3600;
const std::string kPassword = "bench-password-123";

double ms(Clock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

struct Stats {
    double p50, p99;
};
// Takes its own copy to sort and needs at least one value. With 300 values it picks indexes 150
// and 297; with 100 or fewer the p99 is simply the slowest one.
Stats stats(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return {v[v.size() / 2], v[std::min(v.size() - 1, v.size() * 99 / 100)]};
}

// The machine's load over the last minute: figures taken on a busy machine read differently.
std::string load()
{
    std::ifstream in("/proc/loadavg");
    std::string first;
    in >> first;
    // The first field of /proc/loadavg is the one-minute average. Where the file cannot be read
    // the string stays empty and the figure is printed as unknown.
    return first.empty() ? "unknown" : first;
}

int64_t now()
{
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// Writes everything in one transaction and closes the database on return, before scheduleWork and
// then the server open the same file.
void seed(const std::string& dataDir, int64_t weekStart)
{
    using namespace tavrel::server;
    std::filesystem::create_directories(dataDir);
    SqliteStorage storage(dataDir + "/tavrel-epg.sqlite", 1);
    storage.write([&](Transaction& tx) {
        AccountRecord a;
        a.username = "bench";
        // Only the hash is stored; main later signs in with the plain kPassword, so both must come
        // from the same constant.
        a.passwordHash = password::hash(kPassword);
        a.roles = {veltrum::console::v1::ROLE_OWNER};
        tx.putAccount(a);
        for (int i = 0; i < 1000; ++i) {
            ChannelRecord c;
            c.id = "ch-" + std::to_string(i);
            c.name = "Channel " + std::to_string(i);
            c.mode = epg::CHANNEL_MODE_REVIEW;
            tx.putChannel(c);
        }
        // 2,000 programmes in the week: feed every 5 minutes, with hand edits over some.
        const int64_t step = 7 * 24 * kHour / 1800;
        // A step is 604,800 / 1,800 = 336 seconds, so the 1,800 feed programmes fill the week end
        // to end without a gap.
        for (int i = 0; i < 2000; ++i) {
            epg::Event e;
            const bool edit = i >= 1800;
            // The last 200 are edits, one on every third feed programme. Each starts 60 seconds
            // into it and lasts 168, so it ends at second 228 of 336 and stays inside that one
            // programme. The first begins at weekStart + 60, the second at weekStart + 1068.
            const int64_t start = edit ? weekStart + (i - 1800) * 3 * step + 60 : weekStart + i * step;
            e.set_id("bench-" + std::to_string(i));
            e.set_channel_id("ch-0");
            e.mutable_start()->set_seconds(start);
            e.mutable_end()->set_seconds(start + (edit ? step / 2 : step));
            (*e.mutable_title())["en"] = "Programme " + std::to_string(i);
            (*e.mutable_synopsis())["en"] = "A programme of the benchmark week, with a synopsis of ordinary length.";
            e.set_layer(edit ? epg::LAYER_OVERRIDE : epg::LAYER_FEED);
            e.set_version(1);
            tx.insertEvent(e);
        }
    });
}

// Counts only the calling thread and only while it runs, so a figure is the difference of two
// readings taken on the same thread.
double threadCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// CPU time of every thread of a process so far, from /proc (user and system).
double processCpuMs(pid_t pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Fields after the command name, which is in parentheses and may hold spaces.
    std::istringstream fields(text.substr(text.rfind(')') + 2));
    // The text now begins at field 3, the process state, which is why the count below starts at 3.
    // Fields 14 and 15 are the user and system time in clock ticks.
    std::string field;
    double ticks = 0;
    for (int i = 3; i <= 15 && fields >> field; ++i)
        if (i == 14 || i == 15)
            ticks += std::stod(field);
    // At 100 ticks a second, 250 ticks are 2,500 ms. One tick is then 10 ms, too coarse for a
    // single call, so main spreads the difference over many calls.
    return ticks * 1000.0 / double(sysconf(_SC_CLK_TCK));
}

// ScheduleBook needs a sink for its changes; scheduleWork only reads, so this one drops whatever
// it is given.
struct NoWatchers : tavrel::server::ChangeSink {
    void publish(const std::vector<tavrel::server::Change>&) override {}
};

// The server's own work for one GetSchedule of the week, in thread CPU time so that a busy
// machine does not inflate it: reading and resolving, then building and serialising the
// response as the service does.
void scheduleWork(const std::string& dataDir, int64_t weekStart)
{
    using namespace tavrel::server;
    // Opened after seed has closed the file and closed again on return, before the server process
    // starts on it.
    SqliteStorage storage(dataDir + "/tavrel-epg.sqlite", 1);
    NoWatchers sink;
    ScheduleBook book(storage, sink);
    std::vector<double> read, serialise;
    // The first 20 rounds warm up caches and the allocator and are left out, which leaves 200
    // samples.
    for (int i = 0; i < 220; ++i) {
        const double t0 = threadCpuMs();
        auto resolved = book.get("ch-0", weekStart, weekStart + 7 * 24 * kHour);
        const double t1 = threadCpuMs();
        epg::GetScheduleResponse resp;
        // The resolved schedule is moved into the response, so it must not be used after this
        // call.
        fillScheduleResponse(std::move(resolved), &resp);
        std::string bytes;
        resp.SerializeToString(&bytes);
        const double t2 = threadCpuMs();
        if (i >= 20) {
            read.push_back(t1 - t0);
            serialise.push_back(t2 - t1);
        }
    }
    const Stats r = stats(read);
    const Stats s = stats(serialise);
    std::printf("GetSchedule server work (thread CPU): read and resolve p50 %.2f ms, build and serialise p50 %.2f ms\n",
                r.p50, s.p50);
}

// The child process and the port of each of its listeners, keyed by the name the server prints for
// it.
struct Server {
    pid_t pid = -1;
    std::map<std::string, int> ports;
};

// Forks the server with its standard output on a pipe and reads that pipe until the server says it
// is ready. The caller owns the process and has to stop and reap it.
Server startServer(const std::string& dataDir, const std::string& certs)
{
    int out[2];
    if (pipe(out) != 0)
        throw std::runtime_error("pipe");
    Server s;
    s.pid = fork();
    if (s.pid == 0) {
        // Standard output becomes the write end of the pipe, so what the server prints reaches the
        // parent's read loop.
        dup2(out[1], 1);
        close(out[0]);
        // Port 0 lets the system pick free ports, so the real ones are known only from the lines
        // the server prints. The 100 watch streams match kStreams in main.
        execl(TAVREL_SERVER_PATH, TAVREL_SERVER_PATH, "serve", "--data", dataDir.c_str(), "--certs", certs.c_str(),
              "--epg", "127.0.0.1:0", "--console", "127.0.0.1:0", "--identity", "127.0.0.1:0", "--watch-queue",
              "100000", "--watch-streams", "100", static_cast<char*>(nullptr));
        // Reached only if execl failed. _exit skips the exit handlers and buffered output copied
        // from the parent; the parent then sees the pipe end and throws.
        _exit(127);
    }
    // The parent must drop its own write end, or fgets would never see the end of the pipe if the
    // server died early.
    close(out[1]);
    FILE* in = fdopen(out[0], "r");
    char line[512];
    static const std::regex listening("^listening (\\w+) [^ ]+:(\\d+)");
    while (std::fgets(line, sizeof line, in)) {
        std::cmatch m;
        if (std::regex_search(line, m, listening))
            s.ports[m[1]] = std::stoi(m[2]);
        // Ports are collected from the lines before this one, so they have to be printed before
        // "ready".
        if (std::string(line) == "ready\n")
            return s;
    }
    throw std::runtime_error("the server did not start");
}

std::shared_ptr<grpc::Channel> connect(const std::string& ca, int port, const std::string& name, int client)
{
    grpc::SslCredentialsOptions ssl;
    ssl.pem_root_certs = ca;
    grpc::ChannelArguments args;
    args.SetSslTargetNameOverride(name);
    // gRPC lets channels with the same target and arguments share a connection; a differing
    // argument keeps them apart.
    args.SetInt("bench.client", client);  // a connection of its own per client
    return grpc::CreateCustomChannel("127.0.0.1:" + std::to_string(port), grpc::SslCredentials(ssl), args);
}

// Metadata belongs to one ClientContext, and a context serves a single call, so this is repeated
// for every call.
void authorize(grpc::ClientContext& ctx, const std::string& token)
{
    ctx.AddMetadata("authorization", "Bearer " + token);
    ctx.AddMetadata("x-veltrum-app", "tavrel-epg/1.0.0+10");
}

// Ten minutes on ch-1, a channel seeded without programmes, so writes leave the measured week of
// ch-0 alone. Callers space their starts by 600 seconds, so that neighbours touch but do not
// overlap.
epg::Event programme(int64_t start, const std::string& title)
{
    epg::Event e;
    e.set_channel_id("ch-1");
    e.mutable_start()->set_seconds(start);
    e.mutable_end()->set_seconds(start + 600);
    (*e.mutable_title())["en"] = title;
    return e;
}

}  // namespace

int main()
{
    // As in the server: keep large response buffers in the heap rather than mapping them
    // per call (page faults are costly on virtual machines).
    mallopt(M_MMAP_THRESHOLD, 64 << 20);
    // Freed memory at the top of the heap goes back to the system only beyond 256 MiB, so the next
    // response can reuse it without new page faults.
    mallopt(M_TRIM_THRESHOLD, 256 << 20);
    std::printf("load at the start: %s\n", load().c_str());
    const auto dir = std::filesystem::temp_directory_path() / ("bench-server-" + std::to_string(getpid()));
    const std::string certs = (dir / "pki").string();
    // Has to come first: the CA file is read just below, and the server is started with the same
    // directory.
    tavrel::server::writePki({certs, "localhost", "console.tavrel-epg.test", "identity.tavrel-epg.test"});
    std::ifstream caFile(dir / "pki" / "ca.crt");
    std::stringstream caText;
    caText << caFile.rdbuf();
    const std::string ca = caText.str();
    // Rounded down to the full hour: at 10:47 the week starts at 10:00 and runs forward from
    // there.
    const int64_t weekStart = now() / kHour * kHour;
    seed((dir / "data").string(), weekStart);
    scheduleWork((dir / "data").string(), weekStart);
    Server server = startServer((dir / "data").string(), certs);

    auto consoleStub =
        veltrum::console::v1::AuthService::NewStub(connect(ca, server.ports["console"], "console.tavrel-epg.test", 0));
    grpc::ClientContext loginCtx;
    veltrum::console::v1::LoginRequest login;
    login.set_username("bench");
    login.set_password(kPassword);
    veltrum::console::v1::LoginResponse session;
    if (!consoleStub->Login(&loginCtx, login, &session).ok()) {
        std::cerr << "bench-server: cannot sign in\n";
        kill(server.pid, SIGTERM);
        return 1;
    }
    const std::string token = session.token();
    // Both stubs share this channel, and so its connection.
    auto epgChannel = connect(ca, server.ports["epg"], "localhost", 0);
    auto schedule = epg::ScheduleService::NewStub(epgChannel);
    auto channels = epg::ChannelService::NewStub(epgChannel);

    // GetSchedule for the week with 2,000 programmes.
    std::vector<double> times;
    size_t shown = 0;
    double serverCpu = 0, clientCpu = 0;
    for (int i = 0; i < 320; ++i) {
        // The CPU counters are read once the 20 warm-up calls are over, so they cover the same 300
        // calls as the latencies.
        if (i == 20) {
            serverCpu = processCpuMs(server.pid);
            clientCpu = processCpuMs(getpid());
        }
        grpc::ClientContext ctx;
        authorize(ctx, token);
        epg::GetScheduleRequest req;
        req.set_channel_id("ch-0");
        req.mutable_from()->set_seconds(weekStart);
        req.mutable_to()->set_seconds(weekStart + 7 * 24 * kHour);
        epg::GetScheduleResponse resp;
        // The clock starts after the request is built, so only the call itself counts, including
        // the parsing of the response.
        const auto t = Clock::now();
        if (!schedule->GetSchedule(&ctx, req, &resp).ok())
            return 1;
        if (i >= 20)
            times.push_back(ms(Clock::now() - t));
        shown = resp.events_size();
    }
    // The difference over 300 calls: 1,200 ms of CPU would print as 4 ms a call. The client figure
    // takes in gRPC's own threads in this process as well.
    serverCpu = (processCpuMs(server.pid) - serverCpu) / double(times.size());
    clientCpu = (processCpuMs(getpid()) - clientCpu) / double(times.size());
    const Stats get = stats(times);
    std::printf("GetSchedule, a week of 2,000 programmes (%zu shown): p50 %.2f ms, p99 %.2f ms\n", shown, get.p50,
                get.p99);
    std::printf("GetSchedule CPU per call, every thread: server %.2f ms, client %.2f ms\n", serverCpu, clientCpu);

    times.clear();
    // Ten warm-up calls leave 100 samples, so the p99 here is the slowest call.
    for (int i = 0; i < 110; ++i) {
        grpc::ClientContext ctx;
        authorize(ctx, token);
        epg::ListChannelsResponse resp;
        const auto t = Clock::now();
        if (!channels->ListChannels(&ctx, epg::ListChannelsRequest(), &resp).ok())
            return 1;
        if (i >= 10)
            times.push_back(ms(Clock::now() - t));
    }
    const Stats list = stats(times);
    std::printf("ListChannels, 1,000 channels: p50 %.2f ms, p99 %.2f ms\n", list.p50, list.p99);

    // The same calls while strangers flood the sign-in endpoint with new names, each of
    // which costs a password check.
    {
        std::atomic<bool> stop{false};
        std::atomic<int> attempts{0};
        std::vector<std::thread> flood;
        for (int c = 0; c < 16; ++c) {
            // c is copied because the loop changes it; the rest is captured by reference, which
            // holds because the threads are joined before this block ends.
            flood.emplace_back([&, c] {
                auto stub = veltrum::console::v1::AuthService::NewStub(
                    connect(ca, server.ports["console"], "console.tavrel-epg.test", 200 + c));
                for (int i = 0; !stop; ++i) {
                    grpc::ClientContext ctx;
                    // Bounds each attempt, so that a thread notices stop within about three
                    // seconds and the join below cannot wait for long.
                    ctx.set_deadline(std::chrono::system_clock::now() + std::chrono::seconds(3));
                    veltrum::console::v1::LoginRequest req;
                    req.set_username("flood-" + std::to_string(c) + "-" + std::to_string(i));
                    req.set_password("not-the-password");
                    veltrum::console::v1::LoginResponse resp;
                    // The result is not looked at: refused and timed-out attempts count as well.
                    stub->Login(&ctx, req, &resp);
                    ++attempts;
                }
            });
        }
        times.clear();
        // A fixed time rather than a fixed number of calls, so the slower the answers, the fewer
        // samples there are.
        const auto end = Clock::now() + std::chrono::seconds(8);
        while (Clock::now() < end) {
            grpc::ClientContext ctx;
            authorize(ctx, token);
            epg::ListChannelsResponse resp;
            const auto t = Clock::now();
            if (!channels->ListChannels(&ctx, epg::ListChannelsRequest(), &resp).ok())
                return 1;
            times.push_back(ms(Clock::now() - t));
        }
        stop = true;
        for (auto& th : flood)
            th.join();
        const Stats flooded = stats(times);
        std::printf("ListChannels during a sign-in flood of 16 clients (%d attempts): p50 %.2f ms, p99 %.2f ms "
                    "(idle p99 %.2f ms)\n",
                    attempts.load(), flooded.p50, flooded.p99, list.p99);
    }

    // Writes per second with 4 clients on their own connections.
    {
        std::atomic<int> done{0};
        std::atomic<bool> stop{false};
        std::vector<std::thread> clients;
        for (int c = 0; c < 4; ++c) {
            clients.emplace_back([&, c] {
                // Client numbers 1 to 4 differ from the 0, 99 and 200 upwards used elsewhere, so
                // no connection is shared with another phase.
                auto stub = epg::ScheduleService::NewStub(connect(ca, server.ports["epg"], "localhost", c + 1));
                for (int i = 0; !stop; ++i) {
                    grpc::ClientContext ctx;
                    authorize(ctx, token);
                    // Each client has a range of 100,000 slots: client 2 in round 5 writes slot
                    // 200,005. The ranges stay apart as long as no client makes more than 100,000
                    // writes, and the fan-out below starts at slot 900,000.
                    epg::CreateEventRequest req;
                    *req.mutable_event() = programme(weekStart + (c * 100000 + i) * 600, "Write");
                    epg::Event resp;
                    if (stub->CreateEvent(&ctx, req, &resp).ok())
                        ++done;
                }
            });
        }
        const auto t = Clock::now();
        std::this_thread::sleep_for(std::chrono::seconds(5));
        stop = true;
        // The measured time is the divisor, since a sleep may last longer than asked.
        const double seconds = ms(Clock::now() - t) / 1000.0;
        for (auto& th : clients)
            th.join();
        std::printf("CreateEvent with 4 concurrent clients: %.0f writes/s\n", done / seconds);
    }

    // One write reaching 100 watch streams.
    double fanP50 = 0;
    {
        constexpr int kStreams = 100;
        // Kept outside the threads so that the main thread can cancel the streams at the end.
        std::vector<std::unique_ptr<grpc::ClientContext>> contexts;
        std::vector<std::thread> readers;
        std::mutex mutex;
        std::condition_variable cv;
        std::atomic<int> ready{0};
        // One list per stream, guarded by the mutex. Entry n is the moment that stream saw the
        // write of round n.
        std::vector<std::vector<Clock::time_point>> arrivals(kStreams);
        // All 100 streams run over this one connection.
        auto watchChannel = connect(ca, server.ports["epg"], "localhost", 99);
        auto watch = epg::WatchService::NewStub(watchChannel);
        for (int s = 0; s < kStreams; ++s) {
            contexts.push_back(std::make_unique<grpc::ClientContext>());
            authorize(*contexts.back(), token);
            readers.emplace_back([&, s] {
                auto reader = watch->Watch(contexts[s].get(), epg::WatchRequest());
                epg::ChangeEvent ev;
                // Blocks until the next change and returns false once the stream ends, here
                // through the cancel below.
                while (reader->Read(&ev)) {
                    if (ev.kind() == epg::CHANGE_EVENT_KIND_READY) {
                        ++ready;
                        cv.notify_all();
                    } else if (ev.kind() == epg::CHANGE_EVENT_KIND_CREATED) {
                        std::lock_guard lock(mutex);
                        arrivals[s].push_back(Clock::now());
                        cv.notify_all();
                    }
                }
                reader->Finish();
            });
        }
        {
            std::unique_lock lock(mutex);
            // No write may start before every stream has reported ready, or a late stream would
            // miss it and the wait for its arrival would not end.
            cv.wait(lock, [&] { return ready == kStreams; });
        }
        std::vector<double> fan;
        for (int round = 0; round < 30; ++round) {
            grpc::ClientContext ctx;
            authorize(ctx, token);
            epg::CreateEventRequest req;
            *req.mutable_event() = programme(weekStart + (900000 + round) * 600, "Fan-out");
            epg::Event resp;
            const auto t = Clock::now();
            schedule->CreateEvent(&ctx, req, &resp);
            std::unique_lock lock(mutex);
            // Round 0 needs one arrival in every stream, round 1 two, and so on. Rounds do not
            // overlap and the writers above have been joined, so entry round belongs to this
            // write.
            cv.wait(lock, [&] {
                return std::all_of(arrivals.begin(), arrivals.end(),
                                   [&](const auto& a) { return int(a.size()) > round; });
            });
            // The slowest stream decides: with arrivals between 3 and 9 ms after t, the round
            // counts as 9 ms.
            Clock::time_point last = t;
            for (const auto& a : arrivals)
                last = std::max(last, a[round]);
            fan.push_back(ms(last - t));
        }
        const Stats f = stats(fan);
        fanP50 = f.p50;
        std::printf("One write reaching 100 watch streams (write included): p50 %.2f ms, p99 %.2f ms\n", f.p50, f.p99);
        // The readers sit in Read with no deadline, so they must be cancelled before they can be
        // joined.
        for (auto& c : contexts)
            c->TryCancel();
        for (auto& r : readers)
            r.join();
    }

    kill(server.pid, SIGTERM);
    int status = 0;
    // Waits for the server to exit before its data directory is deleted.
    waitpid(server.pid, &status, 0);
    std::filesystem::remove_all(dir);
    std::printf("load at the end: %s\n", load().c_str());
    // The targets are printed for the reader only; missing them does not change the exit status.
    std::printf("targets: GetSchedule p50 under 5 ms, fan-out to 100 streams under 20 ms (%.2f ms)\n", fanP50);
    std::printf("server GetSchedule p50: %.2f ms\n", get.p50);
    return 0;
}
