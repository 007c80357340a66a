/*
 * Exercises GrpcEpgApi over TLS against fake console and EPG servers in the same process, checking
 * metadata, deadlines, session expiry, stream ends, cancellation and certificate names. The fake
 * handlers record their calls in g_log, and ListChannels and Watch finish with the status held in
 * g_failCode and g_failMessage. Certificates and servers are made once in initTestCase() and
 * shared, while init() resets the log, the scripted status and the expiry count before each test.
 * Facades from makeApi() report expiry by raising m_expired, so a test sets the script, makes its
 * calls, then compares the log and the counter.
 */
#include <atomic>
#include <memory>

#include <QSignalSpy>
#include <QTest>

#include "api/api_error.h"
#include "api/call_observer.h"
#include "api/grpc_epg_api.h"
#include "support/run_task.h"
#include "support/test_pki.h"
#include "tls_test_server.h"
#include "veltrum/console/v1/auth.grpc.pb.h"
#include "veltrum/epg/v1/channels.grpc.pb.h"
#include "veltrum/epg/v1/imports.grpc.pb.h"
#include "veltrum/epg/v1/schedule.grpc.pb.h"
#include "veltrum/epg/v1/sources.grpc.pb.h"
#include "veltrum/epg/v1/watch.grpc.pb.h"

using namespace std::chrono_literals;

namespace {

constexpr const char* kConsoleName = "console.test";

CallLog g_log;

// How the next ListChannels or Watch ends (0: normally).
std::atomic<int> g_failCode{0};
std::string g_failMessage;  // set before the call, read by the handler

// The number from a data row is cast straight to a gRPC code, so 16 becomes UNAUTHENTICATED and 14
// UNAVAILABLE. The message is used only for a nonzero code.
grpc::Status scripted()
{
    const int code = g_failCode.load();
    return code == 0 ? grpc::Status::OK : grpc::Status(grpc::StatusCode(code), g_failMessage);
}

class FakeConsoleAuth : public console::AuthService::Service {
    grpc::Status Login(grpc::ServerContext* context, const console::LoginRequest* request,
                       console::LoginResponse* response) override
    {
        g_log.record(context, "Login");
        // Login fails by user name and ignores g_failCode. UNAUTHENTICATED is code 16, the same
        // code that means an expired session on other calls.
        if (request->username() == "wrong")
            return grpc::Status(grpc::StatusCode::UNAUTHENTICATED, "Wrong user name or password.");
        response->set_token("console-token");
        return grpc::Status::OK;
    }

    grpc::Status WhoAmI(grpc::ServerContext* context, const console::WhoAmIRequest*,
                        console::WhoAmIResponse* response) override
    {
        g_log.record(context, "WhoAmI");
        response->mutable_user()->set_username("ana");
        return grpc::Status::OK;
    }
};

class FakeChannels : public epg::ChannelService::Service {
    grpc::Status ListChannels(grpc::ServerContext* context, const epg::ListChannelsRequest*,
                              epg::ListChannelsResponse* response) override
    {
        g_log.record(context, "ListChannels");
        // Both entries are added before the scripted status is chosen, so a failed call carries
        // them too; responsesReachTheObserver() depends on that.
        context->AddInitialMetadata("x-veltrum-app-latest", "1.0.1+11");
        context->AddTrailingMetadata("x-veltrum-app-minimum", "9");
        response->add_channels()->set_id("ch1");
        return scripted();
    }
};

class FakeSchedule : public epg::ScheduleService::Service {
    grpc::Status GetSchedule(grpc::ServerContext* context, const epg::GetScheduleRequest*,
                             epg::GetScheduleResponse*) override
    {
        g_log.record(context, "GetSchedule");
        // Keeps the call in flight until the client gives up, which lets a test close or destroy
        // the facade while a call is running. The default limit frees the handler after 10 s at
        // the latest.
        waitUntilCancelled(context);
        return grpc::Status(grpc::StatusCode::CANCELLED, "gone");
    }
};

class FakeSources : public epg::SourceService::Service {
    grpc::Status ListSources(grpc::ServerContext* context, const epg::ListSourcesRequest*,
                             epg::ListSourcesResponse*) override
    {
        g_log.record(context, "ListSources");
        return grpc::Status::OK;
    }
};

class FakeImports : public epg::ImportService::Service {
    grpc::Status ListBatches(grpc::ServerContext* context, const epg::ListBatchesRequest*,
                             epg::ListBatchesResponse*) override
    {
        g_log.record(context, "ListBatches");
        return grpc::Status::OK;
    }
};

class FakeWatch : public epg::WatchService::Service {
    // Both events are written before the scripted status, so a stream that ends in an error still
    // delivers two messages first.
    grpc::Status Watch(grpc::ServerContext* context, const epg::WatchRequest*,
                       grpc::ServerWriter<epg::ChangeEvent>* writer) override
    {
        g_log.record(context, "Watch");
        epg::ChangeEvent event;
        event.set_kind(epg::CHANGE_EVENT_KIND_READY);
        writer->Write(event);
        event.set_kind(epg::CHANGE_EVENT_KIND_UPDATED);
        event.set_object_type("event");
        event.set_object_id("e1");
        writer->Write(event);
        return scripted();
    }
};

// The two lists have no lock, so observeCall() has to arrive on the thread that reads them.
class RecordingObserver : public CallObserver {
public:
    void observeCall(Part part, const CallMetadata& metadata) override
    {
        (part == Part::Headers ? headers : trailers).append(metadata);
    }
    QList<CallMetadata> headers;
    QList<CallMetadata> trailers;
};

}  // namespace

// The facade against fake console and EPG services over TLS, with a PKI made for the test.
class TestGrpcEpgApi : public QObject {
    Q_OBJECT

private:
    testsupport::TestPki m_pki;
    // The servers keep plain pointers to these services. Members are destroyed in reverse order,
    // so with the services declared first each server shuts down before the services it calls are
    // gone.
    FakeConsoleAuth m_auth;
    FakeChannels m_channels;
    FakeSchedule m_schedule;
    FakeSources m_sources;
    FakeImports m_imports;
    FakeWatch m_watch;
    std::unique_ptr<TlsTestServer> m_console;
    std::unique_ptr<TlsTestServer> m_epg;
    std::unique_ptr<TlsTestServer> m_consoleWithHostCert;
    // Expiry callbacks seen in the current test or data row; init() sets it back to 0.
    int m_expired = 0;

    // The console is dialled as localhost, but its certificate is checked against the third
    // argument, which also becomes the :authority of the call. The EPG endpoint has no such name
    // and is checked as localhost.
    Endpoint consoleEndpoint(int port) const { return Endpoint("localhost", port, QString(kConsoleName)); }
    Endpoint epgEndpoint() const { return Endpoint("localhost", m_epg->port()); }

    std::unique_ptr<GrpcEpgApi> makeApi(ApiDeadlines deadlines = {})
    {
        return std::make_unique<GrpcEpgApi>(
            m_pki.ca(), [this] { ++m_expired; }, consoleEndpoint(m_console->port()), epgEndpoint(), deadlines);
    }

private slots:
    void initTestCase()
    {
        // Each entry is a label, an equals sign and the names the certificate is for. The label is
        // what cert() and key() are asked for below, so "epg" gets a certificate for localhost and
        // 127.0.0.1.
        QVERIFY(m_pki.make({QStringLiteral("console=") + kConsoleName, "epg=localhost,127.0.0.1", "host=localhost"}));
        m_console = std::make_unique<TlsTestServer>(m_pki.cert("console"), m_pki.key("console"),
                                                    std::vector<grpc::Service*>{&m_auth});
        m_epg = std::make_unique<TlsTestServer>(
            m_pki.cert("epg"), m_pki.key("epg"),
            std::vector<grpc::Service*>{&m_channels, &m_schedule, &m_sources, &m_imports, &m_watch});
        // Same CA, but the certificate names only the dialled host, not the console's name.
        m_consoleWithHostCert = std::make_unique<TlsTestServer>(m_pki.cert("host"), m_pki.key("host"),
                                                                std::vector<grpc::Service*>{&m_auth});
        // A port stays 0 when its server could not bind, so this stops the run before tests dial a
        // server that is not there.
        QVERIFY(m_console->port() > 0 && m_epg->port() > 0 && m_consoleWithHostCert->port() > 0);
    }

    // Qt Test calls this before each data row as well as each plain test, so a failure code
    // scripted by one row does not leak into the next.
    void init()
    {
        g_log.clear();
        g_failCode = 0;
        g_failMessage.clear();
        m_expired = 0;
    }

    // Makes the same two calls before and after setToken() on one facade, so the token has to
    // reach channels that are already in use, for the console and the EPG service alike.
    void metadataFollowsTheToken()
    {
        auto api = makeApi();
        run(api->whoAmI());
        run(api->listChannels());
        for (const char* method : {"WhoAmI", "ListChannels"}) {
            const auto call = g_log.last(method);
            QVERIFY(call);
            QVERIFY2(!call->header("authorization"), method);
            QCOMPARE(call->header("x-veltrum-app"), std::optional<std::string>("tavrel-epg/1.0.0+10"));
        }
        QCOMPARE(g_log.last("WhoAmI")->authority, std::string(kConsoleName));
        QCOMPARE(g_log.last("ListChannels")->authority, "localhost:" + std::to_string(m_epg->port()));

        api->setToken(QStringLiteral("tok-1"));
        run(api->whoAmI());
        run(api->listChannels());
        QCOMPARE(g_log.last("WhoAmI")->header("authorization"), std::optional<std::string>("Bearer tok-1"));
        QCOMPARE(g_log.last("ListChannels")->header("authorization"), std::optional<std::string>("Bearer tok-1"));
    }

    void eachServiceSetsItsDeadline()
    {
        auto api = makeApi();
        EpgApi& epg = *api;
        run(api->whoAmI());
        run(epg.listChannels());
        run(epg.listSources("ch1"));
        run(epg.listBatches());
        // The stream is kept in a variable and its end awaited because left("Watch") below
        // dereferences the log entry unchecked; once the stream has ended normally, the handler
        // has recorded the call.
        const auto watch = api->watch();
        QSignalSpy ended(watch.get(), &WatchStream::ended);
        QVERIFY(ended.wait(10'000));

        const auto left = [](const char* method) { return g_log.last(method)->deadlineLeft; };
        // Returns an empty string for a match and the measured value otherwise, so a failed
        // comparison shows what arrived. For 20 s it accepts more than 15 s and up to 21 s, which
        // leaves room for a slow machine.
        const auto near = [](std::optional<std::chrono::milliseconds> got, std::chrono::milliseconds want) {
            if (!got)
                return QStringLiteral("no deadline");
            // The wire rounds a deadline up a little (90 s arrives as 90.09 s).
            return *got <= want + 1s && *got > want - 5s ? QString() : QString::number(got->count()) + " ms";
        };
        QCOMPARE(near(left("WhoAmI"), 20s), QString());
        QCOMPARE(near(left("ListChannels"), 20s), QString());
        QCOMPARE(near(left("ListSources"), 90s), QString());
        QCOMPARE(near(left("ListBatches"), 120s), QString());
        // A watch stays open for as long as the server keeps it, so it must carry no deadline.
        QVERIFY(!left("Watch"));
    }

    void expiryEndsTheSessionOnlyWithAToken_data()
    {
        QTest::addColumn<bool>("withToken");
        QTest::addColumn<bool>("isLogin");
        QTest::addColumn<int>("serverCode");
        QTest::addColumn<int>("wantExpired");
        // The session counts as expired only for code 16 on a call made with a token, and not when
        // the answer belongs to a login, where 16 means wrong credentials. Code 7 refuses one call
        // and leaves the session alone.
        QTest::newRow("16 with a token") << true << false << 16 << 1;
        QTest::newRow("16 before a token") << false << false << 16 << 0;
        QTest::newRow("16 on login") << true << true << 16 << 0;
        QTest::newRow("7 with a token") << true << false << 7 << 0;
    }

    void expiryEndsTheSessionOnlyWithAToken()
    {
        QFETCH(bool, withToken);
        QFETCH(bool, isLogin);
        QFETCH(int, serverCode);
        g_failCode = serverCode;
        g_failMessage = "Sign in again.";
        auto api = makeApi();
        if (withToken)
            api->setToken(QStringLiteral("tok"));
        try {
            // The name "wrong" brings the 16 here, since the fake login does not look at
            // g_failCode.
            if (isLogin)
                run(api->login("wrong", "pw", ""));
            else
                run(api->listChannels());
            QFAIL("the call succeeded");
        } catch (const ApiError& error) {
            QCOMPARE(int(error.code()), serverCode);
        }
        // Read right after the error is caught, so the expiry callback has to run before the
        // failure reaches the caller.
        QTEST(m_expired, "wantExpired");
    }

    // A line break inside a header value could start a second header, so the token must be refused
    // on the client. The empty log shows that nothing was sent, and the count of 1 shows that an
    // unusable token ends the session like an expired one.
    void anUnsendableTokenIsRefusedNotSent()
    {
        auto api = makeApi();
        api->setToken(QStringLiteral("tok\r\nx-evil: 1"));
        QVERIFY_THROWS_EXCEPTION(ApiError, run(api->listChannels()));
        QCOMPARE(g_log.count("ListChannels"), 0);
        QCOMPARE(m_expired, 1);
    }

    void watchDeliversEventsAndConvertsItsEnd_data()
    {
        QTest::addColumn<int>("serverCode");
        QTest::addColumn<int>("wantCode");  // -1: ended without error
        QTest::addColumn<QString>("wantMessage");
        QTest::addColumn<int>("wantExpired");
        QTest::newRow("normal end") << 0 << -1 << QString() << 0;
        QTest::newRow("token revoked") << 16 << 16 << "Sign in again." << 1;
        // For code 14 the server's text is wrapped in a sentence about reachability, while code 16
        // passes it on unchanged. Only 16 counts as an expiry.
        QTest::newRow("server unreachable") << 14 << 14 << "Cannot reach the server (Sign in again.)." << 0;
    }

    void watchDeliversEventsAndConvertsItsEnd()
    {
        QFETCH(int, serverCode);
        QFETCH(int, wantCode);
        g_failCode = serverCode;
        g_failMessage = "Sign in again.";
        auto api = makeApi();
        api->setToken(QStringLiteral("tok"));
        const auto watch = api->watch();
        // The spies are attached after watch() has returned, so the test relies on no signal being
        // emitted before wait() runs the event loop.
        QSignalSpy received(watch.get(), &WatchStream::received);
        QSignalSpy ended(watch.get(), &WatchStream::ended);
        QVERIFY(ended.wait(10'000));
        QCOMPARE(received.count(), 2);
        // Index 1 is the second event, the update that carries an object id; the first only
        // announces readiness.
        QCOMPARE(received.at(1).at(0).value<epg::ChangeEvent>().object_id(), std::string("e1"));
        QCOMPARE(ended.count(), 1);
        const auto error = ended.at(0).at(0).value<std::optional<ApiError>>();
        // A stream that ended without an error is mapped to -1 so that it can be compared with the
        // column.
        QCOMPARE(error ? int(error->code()) : -1, wantCode);
        if (error)
            QTEST(error->message(), "wantMessage");
        QTEST(m_expired, "wantExpired");
    }

    void closeFailsCallsInFlight()
    {
        auto api = makeApi();
        EpgApi& epg = *api;
        auto pending = epg.getSchedule("ch1", QDateTime::currentDateTimeUtc(), QDateTime::currentDateTimeUtc());
        // The call runs without being awaited. Waiting for its log entry makes sure that close()
        // meets a call the server is already handling, not one still on its way.
        QTRY_COMPARE(g_log.count("GetSchedule"), 1);
        api->close();
        try {
            run(std::move(pending), 5000);
            QFAIL("the call succeeded");
        } catch (const ApiError& error) {
            QCOMPARE(error.code(), StatusCode::cancelled);
        }
        // After close() a new call fails on the client and never reaches the server, and neither
        // failure counts as an expired session.
        QVERIFY_THROWS_EXCEPTION(ApiError, run(epg.listChannels()));
        QCOMPARE(g_log.count("ListChannels"), 0);
        QCOMPARE(m_expired, 0);
    }

    // Destroys the facade while a unary call and a watch are still open. The pending call must end
    // with an ApiError within 5 s instead of hanging, and the watch must tolerate being released
    // after the facade that made it.
    void aFacadeMayGoWhileItsCallsRun()
    {
        auto api = makeApi();
        auto pending = api->getSchedule("ch1", QDateTime::currentDateTimeUtc(), QDateTime::currentDateTimeUtc());
        auto watch = api->watch();
        QTRY_COMPARE(g_log.count("GetSchedule"), 1);
        api.reset();
        QVERIFY_THROWS_EXCEPTION(ApiError, run(std::move(pending), 5000));
        watch.reset();
    }

    // Response headers and trailers reach the observer on the UI thread, failed calls too,
    // with the status rebuilt as "grpc-status" and "grpc-message".
    void responsesReachTheObserver()
    {
        RecordingObserver observer;
        CallObserver::install(&observer);
        g_failCode = 9;
        g_failMessage = "app-update-required: Update to 1.0.1 (100% needed)";
        auto api = makeApi();
        QVERIFY_THROWS_EXCEPTION(ApiError, run(api->listChannels()));
        // Polled, because the trailers may reach the observer after the call has already thrown.
        QTRY_COMPARE(observer.trailers.size(), 1);
        CallObserver::install(nullptr);

        QCOMPARE(observer.headers.size(), 1);
        QCOMPARE(observer.headers[0].value("x-veltrum-app-latest"), QByteArray("1.0.1+11"));
        const CallMetadata& trailers = observer.trailers[0];
        QCOMPARE(trailers.value("x-veltrum-app-minimum"), QByteArray("9"));
        QCOMPARE(trailers.value("grpc-status"), QByteArray("9"));
        // The message appears percent-encoded, as gRPC sends it: the percent sign of "100%"
        // becomes "%25", while spaces and colons stay as they are.
        QCOMPARE(trailers.value("grpc-message"), QByteArray("app-update-required: Update to 1.0.1 (100%25 needed)"));
    }

    // This server's certificate comes from the trusted CA and matches localhost, the host being
    // dialled, yet lacks console.test. The handshake has to fail, which shows as unavailable, and
    // no handler runs, so the log stays empty.
    void theConsoleNameIsVerifiedNotTheDialledHost()
    {
        auto api = std::make_unique<GrpcEpgApi>(
            m_pki.ca(), [] {}, consoleEndpoint(m_consoleWithHostCert->port()), epgEndpoint());
        try {
            run(api->whoAmI());
            QFAIL("a certificate without the console's name was accepted");
        } catch (const ApiError& error) {
            QCOMPARE(error.code(), StatusCode::unavailable);
        }
        QCOMPARE(g_log.count("WhoAmI"), 0);
    }

    // Facades come and go with every sign-in; their channels must not take gRPC down.
    void facadesComeAndGo()
    {
        // Each round destroys its facade right after the call, so channels are set up and torn
        // down 20 times against the same server.
        for (int i = 0; i < 20; ++i) {
            auto api = makeApi();
            run(api->listChannels());
        }
        QCOMPARE(g_log.count("ListChannels"), 20);
    }
};

// The tests need an event loop but no windows, so a QCoreApplication is enough. The .moc include
// is required because the Q_OBJECT class is defined in a source file.
QTEST_GUILESS_MAIN(TestGrpcEpgApi)
#include "test_grpc_epg_api.moc"
