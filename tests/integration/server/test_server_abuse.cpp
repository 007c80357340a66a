// The real server under hostile clients, over loopback, every case bounded in count and
// time: long user names, a sign-in flood beside a signed-in user, requests that are too
// large or not messages at all on every listener, hundreds of change streams, extreme
// windows and page sizes, and --demo on a database that has accounts. The figures go to
// the test log.
#include <QTest>

#include <grpcpp/generic/generic_stub.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <future>
#include <thread>

#include "guide_client.h"
#include "test_server.h"
#include "veltrum/console/v1/auth.grpc.pb.h"
#include "veltrum/epg/v1/audit.grpc.pb.h"
#include "veltrum/epg/v1/channels.grpc.pb.h"
#include "veltrum/epg/v1/revisions.grpc.pb.h"
#include "veltrum/epg/v1/schedule.grpc.pb.h"
#include "veltrum/identity/v1/auth.grpc.pb.h"
#include "watcher.h"

namespace console = veltrum::console::v1;
namespace identity = veltrum::identity::v1;
namespace epg = veltrum::epg::v1;
using tavrel::test::authorize;
using tavrel::test::GuideClient;
using tavrel::test::TestServer;
using tavrel::test::Watcher;
using Clock = std::chrono::steady_clock;

namespace {

// Resident memory of a process in KiB.
long residentKb(qint64 pid)
{
    // A line such as "VmRSS:   51200 kB" gives 51200: the label's six characters are cut off, and
    // stol skips the blanks and stops before the unit. The result is -1 when no such line can be
    // read.
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stol(line.substr(6));
    return -1;
}

// Call this after authorize(), which sets a deadline of its own and would overwrite this one.
void deadline(grpc::ClientContext& ctx, int seconds)
{
    ctx.set_deadline(std::chrono::system_clock::now() + std::chrono::seconds(seconds));
}

// Keeps fractions: 1500 microseconds give 1.5.
double ms(Clock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

// A call with raw bytes as its body, as a client with another idea of the message would send.
grpc::Status rawCall(const std::shared_ptr<grpc::Channel>& channel, const std::string& method, const std::string& body,
                     const std::string& token = {})
{
    // The generic stub takes the method as a path and the body as bytes, so nothing is checked or
    // encoded on the client side.
    grpc::GenericStub stub(channel);
    grpc::ClientContext ctx;
    authorize(ctx, token);
    grpc::Slice slice(body);
    grpc::ByteBuffer request(&slice, 1);
    grpc::ByteBuffer response;
    // Turns the callback call into a blocking one. Waiting on the future also keeps ctx, request
    // and response alive until the call is over, and the deadline from authorize() bounds that
    // wait.
    std::promise<grpc::Status> done;
    stub.UnaryCall(&ctx, method, grpc::StubOptions(), &request, &response,
                   [&](grpc::Status status) { done.set_value(std::move(status)); });
    return done.get_future().get();
}

}  // namespace

// Qt Test runs the slots in the order they are declared, and a slot ending in _data supplies the
// rows for the slot of the same name. The cases share one demo server, except the last, which
// starts its own on an empty directory. They therefore must leave the shared server running and
// usable for the next.
class TestServerAbuse : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void longUserNamesCostNothing();
    void signInFloodLeavesSignedInUsersServed();
    void refusedBodies_data();
    void refusedBodies();
    void hundredsOfChangeStreams();
    void extremeRequests_data();
    void extremeRequests();
    void demoLeavesAnExistingDatabaseAlone();

private:
    // Made in initTestCase() and kept for all cases; its destructor stops the process.
    std::unique_ptr<TestServer> m_server;
};

void TestServerAbuse::initTestCase()
{
    m_server = std::make_unique<TestServer>();
    // A failure here makes Qt Test skip the other cases, so they can rely on a running server.
    QVERIFY(m_server->start());
}

// Sends 2000 refused sign-ins and compares the server's resident memory before and after. The
// large names alone add up to 1000 times 32 KiB, about 31 MiB, so a server that kept them would go
// well past the 8 MiB allowed. The counts by kind of refusal show that every attempt was turned
// away for the expected reason.
void TestServerAbuse::longUserNamesCostNothing()
{
#if defined(__SANITIZE_ADDRESS__)
    QSKIP("The address sanitizer keeps freed memory in quarantine, so the growth says nothing.");
#endif
    auto consoleStub = console::AuthService::NewStub(m_server->console());
    auto identityStub = identity::AuthService::NewStub(m_server->identity());
    // Taken before the first sign-in, so whatever the server sets up for these two connections
    // counts as growth too.
    const long before = residentKb(m_server->pid());
    constexpr int kAttempts = 2000;
    int tooLong = 0;
    int tooLarge = 0;
    const auto begun = Clock::now();
    for (int i = 0; i < kAttempts; ++i) {
        // Names just past the limit, and names past the sign-in listeners' message size.
        const std::string name = std::to_string(i) + std::string(i % 2 ? 300 : 32 * 1024, 'n');
        // A context cannot be used twice, so each attempt has its own.
        grpc::ClientContext ctx;
        deadline(ctx, 10);
        grpc::Status status;
        // The parity of i picks the length and this test picks the listener, so every pair comes
        // up 500 times: for i from 0 to 3 they are large to console, short to console, large to
        // identity and short to identity.
        if (i % 4 < 2) {
            console::LoginRequest req;
            req.set_username(name);
            req.set_password("not-the-password");
            console::LoginResponse resp;
            status = consoleStub->Login(&ctx, req, &resp);
        } else {
            identity::LoginRequest req;
            req.set_username(name);
            req.set_password("not-the-password");
            identity::LoginResponse resp;
            status = identityStub->Login(&ctx, req, &resp);
        }
        // The text is compared too, so an INVALID_ARGUMENT for another reason is counted nowhere
        // and makes the totals below fall short.
        if (status.error_code() == grpc::StatusCode::INVALID_ARGUMENT
            && status.error_message() == "The user name is too long.")
            ++tooLong;
        else if (status.error_code() == grpc::StatusCode::RESOURCE_EXHAUSTED)
            ++tooLarge;
    }
    const long growth = residentKb(m_server->pid()) - before;
    qInfo("%d failed sign-ins with distinct long names in %.1f s: server memory grew %ld KiB", kAttempts,
          ms(Clock::now() - begun) / 1000, growth);
    // Exactly 1000 of each are expected, which together account for all 2000 attempts.
    QCOMPARE(tooLong, kAttempts / 2);
    QCOMPARE(tooLarge, kAttempts / 2);
    // The limit is in KiB, as residentKb() reports it, and so stands for 8 MiB.
    QVERIFY2(growth < 8 * 1024, qPrintable(QString::number(growth)));
}

// Measures how long a signed-in user's calls take while 24 threads keep failing to sign in. The
// owner signs in before the flood starts, so only ordinary calls are timed during it.
void TestServerAbuse::signInFloodLeavesSignedInUsersServed()
{
    const std::string token = m_server->login("owner");
    QVERIFY(!token.empty());
    // Shared with the flood threads by reference, so these must outlive them; the joins below see
    // to that.
    std::atomic<bool> stop{false};
    std::atomic<int> attempts{0};
    std::atomic<int> busy{0};
    std::vector<std::thread> flood;
    // More clients than the sign-in queue holds, each with a short deadline, every name new
    // so the per-name limit never spares a password check.
    constexpr int kFlooders = 24;
    for (int c = 0; c < kFlooders; ++c) {
        // c is captured by value because the loop goes on changing it while the thread runs. No
        // QVERIFY or QCOMPARE may come between here and the joins: they return on failure, and
        // destroying a thread that was not joined ends the whole process.
        flood.emplace_back([&, c] {
            auto stub = console::AuthService::NewStub(m_server->console());
            for (int i = 0; !stop; ++i) {
                grpc::ClientContext ctx;
                // The short limit also bounds the end of the test: after stop is set, a thread has
                // at most one call of about 3 seconds left.
                deadline(ctx, 3);
                console::LoginRequest req;
                // Gives names such as "flood-3-17", unique across threads and rounds.
                req.set_username("flood-" + std::to_string(c) + "-" + std::to_string(i));
                req.set_password("not-the-password");
                console::LoginResponse resp;
                // Counted for the log only; how many are told busy depends on the machine, so
                // nothing is asserted about it.
                if (stub->Login(&ctx, req, &resp).error_code() == grpc::StatusCode::RESOURCE_EXHAUSTED)
                    ++busy;
                ++attempts;
            }
        });
    }
    auto channels = epg::ChannelService::NewStub(m_server->epg());
    std::vector<double> latencies;
    int failed = 0;
    const auto end = Clock::now() + std::chrono::seconds(10);
    while (Clock::now() < end) {
        grpc::ClientContext ctx;
        authorize(ctx, token);
        // Replaces the 20 seconds set by authorize(), so the order of these two lines matters.
        deadline(ctx, 10);
        epg::ListChannelsResponse resp;
        const auto t = Clock::now();
        // Failures are only counted here and checked after the threads are joined.
        if (!channels->ListChannels(&ctx, epg::ListChannelsRequest(), &resp).ok())
            ++failed;
        // Failed calls are timed as well, so a call that ran into its deadline would show up in
        // the figures.
        latencies.push_back(ms(Clock::now() - t));
    }
    stop = true;
    for (auto& t : flood)
        t.join();
    // The percentiles are read by position, which needs sorted values. With 500 calls p50 is entry
    // 250 and p99 is entry 495.
    std::sort(latencies.begin(), latencies.end());
    const double p50 = latencies[latencies.size() / 2];
    const double p99 = latencies[std::min(latencies.size() - 1, latencies.size() * 99 / 100)];
    qInfo("sign-in flood of %d clients for 10 s: %d attempts, %d told busy; the owner's ListChannels: %zu calls, "
          "p50 %.1f ms, p99 %.1f ms, %d failed",
          kFlooders, attempts.load(), busy.load(), latencies.size(), p50, p99, failed);
    QCOMPARE(failed, 0);
    // Allows the slowest one percent to take longer than 2 seconds, as long as no call fails.
    QVERIFY2(p99 < 2000, qPrintable(QString::number(p99)));

    // The work of clients that gave up is skipped: a sign-in right after the flood does not
    // wait behind it.
    const auto t = Clock::now();
    QVERIFY(!m_server->login("scheduler").empty());
    qInfo("first sign-in after the flood: %.0f ms", ms(Clock::now() - t));
    // Checked once the sign-in has returned, since login() sets no deadline of its own.
    QVERIFY(ms(Clock::now() - t) < 5000);
}

void TestServerAbuse::refusedBodies_data()
{
    QTest::addColumn<QString>("listener");
    QTest::addColumn<QString>("method");
    QTest::addColumn<int>("bytes");  // 0: a short body that is not a message
    // The expected gRPC status number: 3 is INVALID_ARGUMENT and 8 is RESOURCE_EXHAUSTED.
    QTest::addColumn<int>("code");

    const int notAMessage = 0;
    QTest::newRow("epg, not a message") << "epg"
                                        << "/veltrum.epg.v1.ScheduleService/GetSchedule" << notAMessage << 3;
    QTest::newRow("console, not a message") << "console"
                                            << "/veltrum.console.v1.AuthService/Login" << notAMessage << 3;
    QTest::newRow("identity, not a message") << "identity"
                                             << "/veltrum.identity.v1.AuthService/Login" << notAMessage << 3;
    // 33 shifted by 20 is 33 MiB, one more than the limit in the row's name.
    QTest::newRow("epg, past 32 MiB") << "epg"
                                      << "/veltrum.epg.v1.ScheduleService/CreateEvent" << (33 << 20) << 8;
    // 16 shifted by 10 is 16384 bytes, twice the limit of the sign-in listeners.
    QTest::newRow("console, past 8 KiB") << "console"
                                         << "/veltrum.console.v1.AuthService/Login" << (16 << 10) << 8;
    QTest::newRow("identity, past 8 KiB") << "identity"
                                          << "/veltrum.identity.v1.AuthService/Login" << (16 << 10) << 8;
}

// Sends one raw body per row to the listener named there and checks the refusal. The token is a
// console one in every row, also for the identity listener.
void TestServerAbuse::refusedBodies()
{
    QFETCH(QString, listener);
    QFETCH(QString, method);
    QFETCH(int, bytes);
    QFETCH(int, code);
    // Any name other than "epg" or "console" falls through to the identity listener, so a new row
    // must spell the name exactly.
    const auto channel = listener == "epg"       ? m_server->epg()
                         : listener == "console" ? m_server->console()
                                                 : m_server->identity();
    // A field tag of 0 is never valid; a large body is a valid string field 1 of that size.
    std::string body = std::string("\x00\xff\xff\xff", 4);
    // The title has the wanted number of bytes, and the field headers around it make the body
    // slightly larger still. The same message goes to the Login methods too, because these rows
    // are about size and not about type.
    if (bytes) {
        epg::CreateEventRequest filler;
        (*filler.mutable_event()->mutable_title())["en"] = std::string(size_t(bytes), 't');
        body = filler.SerializeAsString();
    }
    const auto status = rawCall(channel, method.toStdString(), body, m_server->login("viewer"));
    qInfo() << listener << int(status.error_code()) << status.error_message().c_str();
    QCOMPARE(int(status.error_code()), code);
    // A client must also get a text it can show, not just a number.
    QVERIFY(!status.error_message().empty());
}

void TestServerAbuse::hundredsOfChangeStreams()
{
    // Each session holds at most 8 streams; 25 sessions hold 200.
    constexpr int kSessions = 25;
    // Must match the server's limit per session: a larger value would end older streams while the
    // rest are still being opened.
    constexpr int kPerSession = 8;
    std::vector<std::string> tokens;
    // Signing in again as the same user gives a new session each time, so one account is enough.
    for (int i = 0; i < kSessions; ++i)
        tokens.push_back(m_server->login("viewer"));
    std::vector<std::unique_ptr<Watcher>> watchers;
    epg::ChangeEvent ev;
    const auto begun = Clock::now();
    for (const auto& token : tokens) {
        for (int i = 0; i < kPerSession; ++i) {
            // Streams are stored session by session: the first session has entries 0 to 7, the
            // second 8 to 15.
            watchers.push_back(std::make_unique<Watcher>(m_server->epg(), token));
            // Streams opened together may reach the server in any order: the first one is
            // ready before the others open, so it is the first session's oldest.
            if (watchers.size() == 1) {
                QVERIFY(watchers[0]->next(&ev));
                QCOMPARE(ev.kind(), epg::CHANGE_EVENT_KIND_READY);
            }
        }
    }
    // Starts at 1 because the READY event of the first stream was already read above.
    for (size_t i = 1; i < watchers.size(); ++i) {
        QVERIFY(watchers[i]->next(&ev));
        QCOMPARE(ev.kind(), epg::CHANGE_EVENT_KIND_READY);
    }
    qInfo("%d change streams READY in %.0f ms", kSessions * kPerSession, ms(Clock::now() - begun));

    // One more stream of the first session ends that session's oldest, not with 16.
    Watcher extra(m_server->epg(), tokens[0]);
    // Once this ninth stream is ready, the first stream has to be over: its next() returns false
    // and it finishes with 8, RESOURCE_EXHAUSTED. A client would take 16 for the end of its
    // session.
    QVERIFY(extra.next(&ev));
    QVERIFY(!watchers[0]->next(&ev));
    QCOMPARE(int(watchers[0]->finish().error_code()), 8);

    GuideClient scheduler(m_server->epg(), m_server->login("scheduler"));
    // Rounds down to the full hour and adds 40 days. For 1700001234 the hour starts at 1699999200,
    // and the result is 1703455200.
    const int64_t t = tavrel::test::nowSeconds() / 3600 * 3600 + 40 * 24 * 3600;
    epg::Event created;
    QVERIFY(scheduler.create(scheduler.programme("tinig", t, t + 1800, "To every stream"), false, &created).ok());
    int reached = 0;
    for (size_t i = 1; i < watchers.size(); ++i) {
        // Reads past events for other objects until the one for the new programme arrives or the
        // stream ends.
        while (watchers[i]->next(&ev) && ev.object_id() != created.id()) {}
        reached += ev.object_id() == created.id();
    }
    qInfo("one write reached %d of %zu streams", reached, watchers.size() - 1);
    // 199 of the 200 streams are expected, since the first was ended above; the extra stream is
    // not counted.
    QCOMPARE(reached, int(watchers.size()) - 1);
    // The first stream has already finished, so only the others are cancelled.
    for (size_t i = 1; i < watchers.size(); ++i)
        watchers[i]->cancel();
    extra.cancel();
}

void TestServerAbuse::extremeRequests_data()
{
    QTest::addColumn<QString>("call");
    // Only "schedule" rows use from. For "audit" and "revisions" rows the column to holds the page
    // size or limit instead.
    QTest::addColumn<qlonglong>("from");
    QTest::addColumn<qlonglong>("to");
    QTest::addColumn<int>("nanos");
    QTest::addColumn<int>("code");

    const qlonglong now = tavrel::test::nowSeconds();
    const qlonglong day = 24 * 3600;
    QTest::newRow("whole int64 window") << "schedule" << std::numeric_limits<qlonglong>::min()
                                        << std::numeric_limits<qlonglong>::max() << 0 << 3;
    // 253402300800 is the first second of the year 10000, one past the last time a protobuf
    // Timestamp may hold.
    QTest::newRow("window past year 9999") << "schedule" << now << qlonglong(253402300800) << 0 << 3;
    // One day over the longest window accepted; the row "31 days" below marks the other side of
    // that limit.
    QTest::newRow("32 days") << "schedule" << now << now + 32 * day << 0 << 3;
    // A Timestamp allows nanos from 0 to 999999999, so this is the first value above the range,
    // and the next row has the first below it.
    QTest::newRow("nanos of a second") << "schedule" << now << now + day << 1000000000 << 3;
    QTest::newRow("negative nanos") << "schedule" << now << now + day << -1 << 3;
    QTest::newRow("31 days") << "schedule" << now << now + 31 * day << 0 << 0;
    // A huge page size is expected to be accepted, while a negative one is refused with 3.
    QTest::newRow("audit page of 2^31-1") << "audit" << 0LL << qlonglong(INT32_MAX) << 0 << 0;
    QTest::newRow("audit page below 0") << "audit" << 0LL << -1LL << 0 << 3;
    QTest::newRow("revisions limit 2^31-1") << "revisions" << 0LL << qlonglong(INT32_MAX) << 0 << 0;
    QTest::newRow("revisions limit below 0") << "revisions" << 0LL << -1LL << 0 << 3;
}

void TestServerAbuse::extremeRequests()
{
    QFETCH(QString, call);
    QFETCH(qlonglong, from);
    QFETCH(qlonglong, to);
    QFETCH(int, nanos);
    QFETCH(int, code);
    const std::string token = m_server->login("viewer");
    grpc::ClientContext ctx;
    authorize(ctx, token);
    grpc::Status status;
    if (call == "schedule") {
        epg::GetScheduleRequest req;
        req.set_channel_id("kalayaan-tv");
        req.mutable_from()->set_seconds(from);
        req.mutable_to()->set_seconds(to);
        // Only the end of the window gets the nanos from the row.
        req.mutable_to()->set_nanos(nanos);
        epg::GetScheduleResponse resp;
        status = epg::ScheduleService::NewStub(m_server->epg())->GetSchedule(&ctx, req, &resp);
    } else if (call == "audit") {
        epg::ListAuditRequest req;
        // The column is 64 bits wide, but the values used here, 2147483647 and -1, both fit an
        // int.
        req.set_page_size(int(to));
        epg::ListAuditResponse resp;
        status = epg::AuditService::NewStub(m_server->epg())->ListAudit(&ctx, req, &resp);
    } else {
        epg::ListRevisionsRequest req;
        req.set_limit(int(to));
        epg::ListRevisionsResponse resp;
        status = epg::RevisionService::NewStub(m_server->epg())->ListRevisions(&ctx, req, &resp);
    }
    // The server must give a definite answer in every row; running into the deadline would give 4
    // and fail here.
    QCOMPARE(int(status.error_code()), code);
    if (code)
        QVERIFY(!status.error_message().empty());
}

void TestServerAbuse::demoLeavesAnExistingDatabaseAlone()
{
    // The child process inherits this environment, so the password itself does not appear among
    // its arguments.
    qputenv("TAVREL_TEST_OWNER_PASSWORD", "owner-password-123");
    TestServer server(false, {"--owner-password-env", "TAVREL_TEST_OWNER_PASSWORD"});
    QVERIFY(server.start());
    // Stopped, so that the same data directory can be used by the starts below.
    server.stop();
    // What the server keeps is for its own user only.
    struct stat st {};
    QCOMPARE(stat(server.dataDir().toLocal8Bit().constData(), &st), 0);
    // The mask removes the file type bits, leaving the permissions: 0700 lets only the owner into
    // the directory, and 0600 lets only the owner read or write the file.
    QCOMPARE(st.st_mode & 0777, mode_t(0700));
    QCOMPARE(stat((server.dataDir() + "/tavrel-epg.sqlite").toLocal8Bit().constData(), &st), 0);
    QCOMPARE(st.st_mode & 0777, mode_t(0600));

    // The demo would give the owner the demo password: refused, and the owner keeps theirs.
    QVERIFY(!server.start({"--demo"}));
    // The --demo flag was given for the previous start only and is not kept in the arguments, so
    // this start runs without it on the same data.
    QVERIFY(server.start());
    QVERIFY(!server.login("owner", "owner-password-123").empty());
}

// Runs without a GUI application, so no display is needed. The .moc file is included because the
// Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestServerAbuse)
#include "test_server_abuse.moc"
