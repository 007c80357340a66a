// Signing in while the Secret Service never answers (its "Choose password for new
// keyring" prompt open where nobody sees it): the test runs itself inside its own D-Bus
// session, where it owns the service's name and answers nothing.
#include <QDBusConnection>
#include <QDBusVirtualObject>
#include <QElapsedTimer>
#include <QProcess>
#include <QTest>

#include "identity/identity_sign_in.h"
#include "identity/identity_transport.h"
#include "state/keychain_session_store.h"
#include "state/session_controller.h"
#include "unit/state/fake_api.h"
#include "support/run_task.h"

namespace {

// Takes every call to the Secret Service and never replies.
class SilentService : public QDBusVirtualObject {
public:
    QString introspect(const QString&) const override { return {}; }
    // True tells Qt the call is handled, so it sends no reply of its own. False would make it
    // answer with an error, and the caller would stop waiting at once.
    bool handleMessage(const QDBusMessage&, const QDBusConnection&) override { return true; }
};

// Fails each login as unavailable, which sends the sign-in on to the console's own login.
class DownIdentity : public IdentityTransport {
public:
    QCoro::Task<veltrum::identity::v1::LoginResponse> login(QString, QString, QString) override
    {
        throw GrpcFailure(StatusCode::unavailable, "identity down");
        // Never reached, but it makes the function a coroutine, so the failure comes out where the
        // task is awaited and not from the call itself.
        co_return {};
    }
    QCoro::Task<> logout(QString) override { co_return; }
};

// How long the store may wait for the service. The sign-in test uses it as its limit too: a
// sign-in that waited for the store would take at least this long.
constexpr int kBoundMs = 400;

}  // namespace

class TestKeychainSilent : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        QDBusConnection bus = QDBusConnection::sessionBus();
        QVERIFY(bus.isConnected());
        // SubPath covers the whole tree below the root, so a call to any object path ends in the
        // silent service. It is registered before the name, so the name never stands without an
        // object behind it.
        QVERIFY(bus.registerVirtualObject(QStringLiteral("/"), &m_service, QDBusConnection::SubPath));
        QVERIFY(bus.registerService(QStringLiteral("org.freedesktop.secrets")));
    }

    // Giving up has to look like an ordinary failure: false from the write, no session from the
    // read. Two waits of 400 ms make 800, well below the 5000 allowed.
    void storeGivesUpInTime()
    {
        KeychainSessionStore store(kBoundMs);
        QElapsedTimer t;
        t.start();
        QVERIFY(!run(store.write(SavedSession{QStringLiteral("ana"), QStringLiteral("tok"), false}), 10000));
        QCOMPARE(run(store.read(), 10000), std::nullopt);
        QVERIFY(t.elapsed() < 5000);
    }

    void signInOpensAtOnceAndIsNotRemembered()
    {
        SessionController session(
            [](std::function<void()> onExpired) -> std::unique_ptr<SessionApi> {
                auto api = std::make_unique<FakeApi>(std::move(onExpired));
                // Only login is answered; other calls stay open, as on a server that is slow to
                // reply.
                api->responder = [](FakeCall& call) {
                    if (call.name != QLatin1String("login"))
                        return;
                    console::LoginResponse response;
                    response.set_token("tok");
                    response.mutable_user()->set_username("owner");
                    response.mutable_user()->add_roles(console::ROLE_OWNER);
                    call.resolve(response);
                };
                return api;
            },
            std::make_shared<KeychainSessionStore>(kBoundMs), IdentitySignIn(std::make_shared<DownIdentity>()));
        QElapsedTimer t;
        t.start();
        run(session.signIn(QStringLiteral("owner"), QStringLiteral("demo-pass-2026"), {}), 10000);
        QVERIFY(session.signedIn());
        QVERIFY(t.elapsed() < kBoundMs);
        // Nothing is known yet: the write is still waiting while the session is already open.
        QCOMPARE(session.remembered(), std::nullopt);
        // Turning the event loop lets the store reach its limit, and the failed write then settles
        // the answer as false.
        QVERIFY(turnUntil([&] { return session.remembered().has_value(); }, 5000));
        QCOMPARE(session.remembered(), std::optional<bool>(false));
    }

private:
    // A member, so the object stays registered for all the tests and not just for the slot that
    // registers it.
    SilentService m_service;
};

int main(int argc, char** argv)
{
    // First pass: start again inside a private D-Bus session.
    if (qEnvironmentVariableIsEmpty("TAVREL_SILENT_SESSION")) {
        qputenv("TAVREL_SILENT_SESSION", "1");
        QStringList args{QStringLiteral("--"), QString::fromLocal8Bit(argv[0])};
        for (int i = 1; i < argc; ++i)
            args << QString::fromLocal8Bit(argv[i]);
        return QProcess::execute(QStringLiteral("dbus-run-session"), args);
    }
    QCoreApplication app(argc, argv);
    TestKeychainSilent test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_keychain_silent.moc"
