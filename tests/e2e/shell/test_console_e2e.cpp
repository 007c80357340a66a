// The console (the application library with its real session, API and identity client)
// against a real tavrel-epg-server with demo data on free loopback ports.
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include "api/grpc_epg_api.h"
#include "auth/totp.h"
#include "identity/identity_sign_in.h"
#include "kit/veltrum_banner.h"
#include "kit/veltrum_text_field.h"
#include "kit/veltrum_theme.h"
#include "state/channels_store.h"
#include "state/navigation.h"
#include "state/session_controller.h"
#include "state/session_store.h"
#include "state/workspace_scope.h"
#include "ui/epg_app.h"
#include "ui/login_screen.h"
#include "ui/root.h"
#include "ui/section_info.h"
#include "ui/shell.h"

#include "tavrel_profile.h"

namespace {
const QString kPassword = QStringLiteral("demo-pass-2026");

bool spinUntil(const std::function<bool()>& done, int ms = 20000)
{
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < ms)
        QTest::qWait(20);
    return done();
}

// Where the console keeps its session between the two runs of this test: the same
// object, as the platform's credential store would be.
class MemorySessionStore : public SessionStore {
public:
    std::optional<SavedSession> saved;
    QCoro::Task<std::optional<SavedSession>> read() override { co_return saved; }
    QCoro::Task<> write(SavedSession session) override
    {
        saved = session;
        co_return;
    }
    QCoro::Task<> clear() override
    {
        saved.reset();
        co_return;
    }
};
}  // namespace

class TestConsoleE2e : public QObject {
    Q_OBJECT

private:
    QString m_serverPath = qEnvironmentVariable("TAVREL_SERVER");
    QTemporaryDir m_dir;
    QProcess m_server;
    QMap<QString, int> m_ports;
    QString m_totpSecret;
    QByteArray m_ca;
    std::shared_ptr<MemorySessionStore> m_store = std::make_shared<MemorySessionStore>();
    std::unique_ptr<QWidget> m_window;
    EpgApp* m_app = nullptr;

    QString dataDir() const { return m_dir.filePath(QStringLiteral("data")); }

    void startConsole(const QString& screenshotDir)
    {
        m_window.reset();
        const Endpoint console(QStringLiteral("localhost"), m_ports.value("console"),
                               QString::fromLatin1(tavrel::profile::kConsoleName));
        const Endpoint epg(QStringLiteral("localhost"), m_ports.value("epg"));
        const Endpoint identity(QStringLiteral("localhost"), m_ports.value("identity"),
                                QString::fromLatin1(tavrel::profile::kIdentityName));
        auto session = std::make_unique<SessionController>(GrpcEpgApi::factory(m_ca, console, epg), m_store,
                                                           IdentitySignIn::grpc(m_ca, identity));
        m_window = std::make_unique<QWidget>();
        auto layout = new QVBoxLayout(m_window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        m_app = new EpgApp(std::move(session), nullptr, EpgApp::Options{{}, screenshotDir});
        layout->addWidget(m_app);
        m_window->resize(1320, 820);
        m_window->show();
    }

    LoginScreen* login() const { return qobject_cast<LoginScreen*>(m_app->root()->current()); }
    Shell* shell() const { return qobject_cast<Shell*>(m_app->root()->current()); }

    void signIn(const QString& user, const QString& code = {})
    {
        QVERIFY(spinUntil([&] { return login() != nullptr; }));
        LoginScreen* screen = login();
        screen->usernameField()->setText(user);
        screen->passwordField()->setText(kPassword);
        screen->codeField()->setText(code);
        screen->submit();
    }

    QString screenshotDir(const QString& appearance) const
    {
        return qEnvironmentVariable("TAVREL_BINARY_DIR") + QStringLiteral("/e2e-screenshots/shell/") + appearance;
    }

    // Walks every section and waits for the picture of each.
    void walkSections(const QString& dir)
    {
        Navigation* navigation = m_app->context().navigation;
        for (const SectionInfo& info : sectionInfos()) {
            const QString path = EpgApp::screenshotPath(dir, info.id);
            QFile::remove(path);
            navigation->go(info.section);
            QVERIFY2(spinUntil([&] { return QFile::exists(path); }), qPrintable(path));
            const QImage picture(path);
            QVERIFY(picture.width() >= 1320 && picture.height() >= 820);
            QCOMPARE(shell()->shownSection(), std::optional<Section>(info.section));
        }
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(!m_serverPath.isEmpty(), "TAVREL_SERVER is not set");
        QVERIFY(m_dir.isValid());
        const QString pki = m_dir.filePath(QStringLiteral("pki"));
        QCOMPARE(QProcess::execute(m_serverPath, {"pki", "--out", pki}), 0);
        QFile ca(pki + QStringLiteral("/ca.crt"));
        QVERIFY(ca.open(QIODevice::ReadOnly));
        m_ca = ca.readAll();

        m_server.setProcessChannelMode(QProcess::SeparateChannels);
        m_server.start(m_serverPath, {"serve", "--demo", "--data", dataDir(), "--certs", pki, "--epg", "127.0.0.1:0",
                                      "--console", "127.0.0.1:0", "--identity", "127.0.0.1:0"});
        QVERIFY(m_server.waitForStarted());
        QString out;
        QVERIFY(spinUntil(
            [&] {
                out += QString::fromUtf8(m_server.readAllStandardOutput());
                return out.contains(QRegularExpression(QStringLiteral("(^|\\n)ready\\n")));
            },
            60000));
        const QRegularExpression listening(QStringLiteral("^listening (\\w+) [\\d.]+:(\\d+)$"),
                                           QRegularExpression::MultilineOption);
        for (auto it = listening.globalMatch(out); it.hasNext();) {
            const auto m = it.next();
            m_ports[m.captured(1)] = m.captured(2).toInt();
        }
        QCOMPARE(m_ports.size(), 3);
        const auto secret = QRegularExpression(QStringLiteral("console\\s+totp\\s.*TOTP secret (\\w+)")).match(out);
        QVERIFY(secret.hasMatch());
        m_totpSecret = secret.captured(1);
    }

    void cleanupTestCase()
    {
        m_window.reset();
        if (m_server.state() != QProcess::NotRunning) {
            m_server.terminate();
            m_server.waitForFinished(10000);
        }
    }

    void ownerWalksEverySectionAndSignsOut()
    {
        VeltrumTheme::instance()->setForcedBrightness(VeltrumBrightness::light);
        startConsole(screenshotDir(QStringLiteral("light")));
        signIn(QStringLiteral("owner"));
        QVERIFY(spinUntil([&] { return shell() != nullptr; }));
        walkSections(screenshotDir(QStringLiteral("light")));

        // The same walk in the dark appearance, for review.
        startConsole(screenshotDir(QStringLiteral("dark")));
        VeltrumTheme::instance()->setForcedBrightness(VeltrumBrightness::dark);
        QVERIFY(spinUntil([&] { return shell() != nullptr; }));  // the session was kept
        walkSections(screenshotDir(QStringLiteral("dark")));
        VeltrumTheme::instance()->setForcedBrightness(VeltrumBrightness::light);

        m_app->context().session->signOut();
        QVERIFY(spinUntil([&] { return login() != nullptr; }));
        QCOMPARE(login()->usernameField()->text(), QStringLiteral("owner"));
        QVERIFY(login()->passwordField()->text().isEmpty());
        QVERIFY(spinUntil([&] { return login()->passwordField()->editor()->hasFocus(); }));
        QVERIFY(!m_store->saved);
    }

    void secondFactorAccountSignsIn()
    {
        startConsole({});
        signIn(QStringLiteral("totp"));
        QVERIFY(spinUntil([&] { return login() && login()->showsCode() && !login()->isBusy(); }));
        QCOMPARE(login()->message(), std::optional<QString>(LoginScreen::codeHint));
        const std::string code =
            tavrel::server::totp::code(m_totpSecret.toStdString(), QDateTime::currentSecsSinceEpoch());
        login()->codeField()->setText(QString::fromStdString(code));
        login()->submit();
        QVERIFY(spinUntil([&] { return shell() != nullptr; }));
        QVERIFY(m_store->saved);
    }

    void restartLandsInTheShell()
    {
        QVERIFY(m_store->saved);
        startConsole({});
        QList<Root::View> seen{m_app->root()->view()};
        connect(m_app->context().session, &SessionController::changed, m_app,
                [this, &seen] { seen << m_app->root()->view(); });
        QVERIFY(spinUntil([&] { return shell() != nullptr; }));
        QCOMPARE(seen.first(), Root::View::signingIn);
        QVERIFY(!seen.contains(Root::View::login));
    }

    void revokedSessionReturnsToLogin()
    {
        QVERIFY(shell());
        QProcess admin;
        admin.start(m_serverPath, {"admin", "--data", dataDir(), "revoke-sessions", "console", "totp"});
        QVERIFY(admin.waitForFinished(30000));
        QCOMPARE(admin.exitCode(), 0);
        // The next call finds the token gone.
        m_app->context().stores->channels()->reload();
        QVERIFY(spinUntil([&] { return login() != nullptr; }));
        QVERIFY(login()->noticeBanner()->isVisible());
        QCOMPARE(m_app->context().session->notice(), std::optional<QString>(SessionController::expiredNotice));
        QVERIFY(!m_store->saved);
    }
};

QTEST_MAIN(TestConsoleE2e)
#include "test_console_e2e.moc"
