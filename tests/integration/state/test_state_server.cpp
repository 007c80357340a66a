// The session controller, its workspace and the change watcher over the real facade and
// identity client, against the real server with its demo accounts.
#include <memory>

#include <QElapsedTimer>
#include <QTest>

#include "api/grpc_epg_api.h"
#include "identity/identity_sign_in.h"
#include "state/channels_store.h"
#include "state/session_controller.h"
#include "state/watch_controller.h"
#include "state/workspace.h"
#include "support/demo_server.h"
#include "support/free_port.h"
#include "unit/state/memory_session_store.h"
#include "support/run_task.h"

using testsupport::DemoServer;

namespace {

// One console: a session controller over the server's console, EPG and identity
// endpoints, remembering its session in memory. With `identityUp` false the identity
// endpoint is a port nothing listens on.
struct Console {
    std::shared_ptr<MemorySessionStore> store;
    std::unique_ptr<SessionController> session;

    Console(const DemoServer& server, std::shared_ptr<MemorySessionStore> saved = {}, bool identityUp = true)
        : store(saved ? std::move(saved) : std::make_shared<MemorySessionStore>())
    {
        const Endpoint identity = identityUp ? server.identity()
                                             : Endpoint(server.identity().host(), testsupport::freeLoopbackPort(),
                                                        server.identity().authority());
        session = std::make_unique<SessionController>(GrpcEpgApi::factory(server.ca(), server.console(), server.epg()),
                                                      store, IdentitySignIn::grpc(server.ca(), identity));
    }

    // Lets the old workspace (freed from the event loop) go while the test still runs.
    ~Console()
    {
        session.reset();
        turnUntil([] { return false; }, 50);
    }

    std::optional<ApiError> signIn(const QString& user, const QString& password = DemoServer::password,
                                   const QString& code = {})
    {
        try {
            run(session->signIn(user, password, code), 30000);
        } catch (const ApiError& e) {
            return e;
        }
        return std::nullopt;
    }

    WatchStatus watchStatus() const
    {
        return session->workspace() ? session->workspace()->watcher()->status() : WatchStatus::stopped;
    }
};

QString codeFor(const DemoServer& server, const QString& secretOf)
{
    if (secretOf.startsWith(QLatin1String("identity ")))
        return DemoServer::codeNow(server.identitySecret(secretOf.mid(9)));
    if (secretOf.startsWith(QLatin1String("console ")))
        return DemoServer::codeNow(server.consoleSecret(secretOf.mid(8)));
    return {};
}

}  // namespace

class TestStateServer : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void signIn_data();
    void signIn();
    void restoreAndRevocation();
    void watcherFollowsTheServer();

private:
    std::unique_ptr<DemoServer> m_server;
};

void TestStateServer::initTestCase()
{
    m_server = std::make_unique<DemoServer>();
    QVERIFY2(m_server->start(), qPrintable(m_server->error()));
    QVERIFY(!m_server->identitySecret(QStringLiteral("ben")).isEmpty());
    QVERIFY(!m_server->consoleSecret(QStringLiteral("totp")).isEmpty());
}

void TestStateServer::signIn_data()
{
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("codeOf");  // whose second-factor code to type, if any
    QTest::addColumn<bool>("identityUp");
    QTest::addColumn<int>("code");  // 0: signed in
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("viaIdentity");
    QTest::addColumn<bool>("canChange");

    const QString pw = DemoServer::password;
    QTest::newRow("identity person") << "ana" << pw << "" << true << 0 << "" << true << true;
    QTest::newRow("identity with second factor") << " ben " << pw << "identity ben" << true << 0 << "" << true << true;
    QTest::newRow("identity second factor missing")
        << "ben" << pw << "" << true << 16 << "second factor required" << false << false;
    QTest::newRow("identity wrong password") << "ana"
                                             << "not-the-password"
                                             << "" << true << 16 << "Wrong user name or password." << false << false;
    QTest::newRow("identity restricted")
        << "cora" << pw << "" << true << 9
        << "Finish your first sign-in in Gatrell (new password and second factor), then sign in here." << false
        << false;
    QTest::newRow("identity without console role")
        << "dan" << pw << "" << true << 7 << "Your Gatrell account has no Scheduler role yet. Ask an admin in Gatrell."
        << false << false;
    QTest::newRow("console account unknown to identity") << "viewer" << pw << "" << true << 0 << "" << false << false;
    QTest::newRow("console with second factor") << "totp" << pw << "console totp" << true << 0 << "" << false << true;
    QTest::newRow("identity down") << "owner" << pw << "" << false << 0 << "" << false << true;
}

void TestStateServer::signIn()
{
    QFETCH(QString, user);
    QFETCH(QString, password);
    QFETCH(QString, codeOf);
    QFETCH(bool, identityUp);
    QFETCH(int, code);
    QFETCH(QString, message);
    QFETCH(bool, viaIdentity);
    QFETCH(bool, canChange);

    Console console(*m_server, {}, identityUp);
    const auto error = console.signIn(user, password, codeFor(*m_server, codeOf));
    if (code) {
        QVERIFY(error);
        QCOMPARE(int(error->code()), code);
        QCOMPARE(error->message(), message);
        QVERIFY(!console.session->signedIn());
        QVERIFY(!console.store->entry);
        return;
    }
    QVERIFY2(!error, error ? qPrintable(error->message()) : "");
    QVERIFY(console.session->signedIn());
    QCOMPARE(console.session->user()->username(), user.trimmed().toStdString());
    QCOMPARE(console.session->viaIdentity(), viaIdentity);
    QCOMPARE(console.session->permissions().canChange(), canChange);
    const auto saved = SavedSession::fromJson(*console.store->entry);
    QCOMPARE(saved->username, user.trimmed());
    QCOMPARE(saved->identity, viaIdentity);
    QVERIFY(turnUntil([&] { return console.watchStatus() == WatchStatus::live; }, 10000));

    run(console.session->signOut(), 30000);
    QVERIFY(!console.session->signedIn());
    QVERIFY(!console.store->entry);
    QCOMPARE(console.session->lastUsername(), user.trimmed());
}

// A stored session opens again while its token holds; once the server revokes it, the
// open console ends its session with the notice and the next start forgets the entry.
void TestStateServer::restoreAndRevocation()
{
    auto saved = std::make_shared<MemorySessionStore>();
    {
        Console first(*m_server, saved);
        QVERIFY(!first.signIn(QStringLiteral("scheduler")));
        // Leaves without signing out, as when the window is closed.
    }
    QVERIFY(saved->entry);

    Console second(*m_server, saved);
    run(second.session->restore(), 30000);
    QVERIFY(second.session->signedIn());
    QVERIFY(!second.session->viaIdentity());
    QCOMPARE(second.session->user()->username(), std::string("scheduler"));
    QVERIFY(turnUntil([&] { return second.watchStatus() == WatchStatus::live; }, 10000));

    QString output;
    QCOMPARE(m_server->admin(
                 {QStringLiteral("revoke-sessions"), QStringLiteral("account"), QStringLiteral("scheduler")}, &output),
             0);
    // The server ends the change stream with 16 within about a second.
    QVERIFY(turnUntil([&] { return !second.session->signedIn(); }, 10000));
    QCOMPARE(second.session->notice(), std::optional<QString>(SessionController::expiredNotice));
    QVERIFY(!saved->entry);

    // A stored entry whose token the server refuses: forgotten silently, the name kept.
    saved->entry = SavedSession{QStringLiteral("scheduler"), QStringLiteral("no-such-token"), false}.toJson();
    Console third(*m_server, saved);
    run(third.session->restore(), 30000);
    QVERIFY(!third.session->signedIn());
    QVERIFY(!saved->entry);
    QCOMPARE(third.session->lastUsername(), QStringLiteral("scheduler"));
    QVERIFY(!third.session->notice());
}

// Another console's write reaches the stores within a second; after the server is
// stopped and started again the watcher comes back by itself and changes flow again.
void TestStateServer::watcherFollowsTheServer()
{
    Console watching(*m_server);
    QVERIFY(!watching.signIn(QStringLiteral("viewer")));
    ChannelsStore* channels = watching.session->workspace()->channels();
    QVERIFY(turnUntil([&] { return watching.watchStatus() == WatchStatus::live && channels->loaded(); }, 10000));
    QVERIFY(!channels->channels().isEmpty());

    // The other console: the owner, through a facade of its own for each write (its
    // channels would otherwise wait out gRPC's reconnect backoff after the restart).
    const auto ownerLogin = [&] {
        GrpcEpgApi api(m_server->ca(), {}, m_server->console(), m_server->epg());
        return run(api.login(QStringLiteral("owner"), DemoServer::password, {}), 30000);
    };
    const QString ownerToken = QString::fromStdString(ownerLogin().token());

    // Flips the mode of one channel and answers how long the watching console took to
    // show it, from the moment the write was answered.
    const auto flip = [&]() -> qint64 {
        const epg::ChannelHealth before = channels->channels().first();
        const QString id = QString::fromStdString(before.id());
        const epg::ChannelMode mode =
            before.mode() == epg::CHANNEL_MODE_AUTO ? epg::CHANNEL_MODE_REVIEW : epg::CHANNEL_MODE_AUTO;
        GrpcEpgApi writer(m_server->ca(), {}, m_server->console(), m_server->epg());
        writer.setToken(ownerToken);
        run(writer.setMode(id, mode, before.version()), 30000);
        QElapsedTimer shown;
        shown.start();
        if (!turnUntil([&] { return channels->byId(id) && channels->byId(id)->mode() == mode; }, 5000))
            return -1;
        return shown.elapsed();
    };

    const qint64 first = flip();
    QVERIFY(first >= 0);
    QVERIFY2(first < 1000, qPrintable(QStringLiteral("%1 ms").arg(first)));

    m_server->stop();
    QVERIFY(turnUntil([&] { return watching.watchStatus() == WatchStatus::reconnecting; }, 10000));
    QVERIFY2(m_server->start(), qPrintable(m_server->error()));
    QVERIFY(turnUntil([&] { return watching.watchStatus() == WatchStatus::live; }, 40000));
    QVERIFY(watching.session->signedIn());

    const qint64 second = flip();
    QVERIFY(second >= 0);
    QVERIFY2(second < 1000, qPrintable(QStringLiteral("%1 ms").arg(second)));
}

QTEST_GUILESS_MAIN(TestStateServer)
#include "test_state_server.moc"
