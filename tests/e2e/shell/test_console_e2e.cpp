// The console (the application with its real session, API and identity client) against a
// real tavrel-epg-server with demo data: every section, sign-out, a second-factor sign-in,
// a restart into the remembered session and a session revoked on the server.
#include <QDir>
#include <QFile>
#include <QImage>
#include <QMenu>
#include <QTest>

#include "kit/veltrum_banner.h"
#include "kit/veltrum_text_field.h"
#include "kit/veltrum_theme.h"
#include "state/channels_store.h"
#include "state/navigation.h"
#include "state/session_controller.h"
#include "state/workspace_scope.h"
#include "support/console_harness.h"
#include "support/demo_server.h"
#include "ui/epg_app.h"
#include "ui/epg_menu_bar.h"
#include "ui/login_screen.h"
#include "ui/root.h"
#include "ui/section_info.h"
#include "ui/shell.h"
#include "unit/state/memory_session_store.h"

using testsupport::ConsoleHarness;
using testsupport::DemoServer;
using testsupport::spinUntil;

namespace {
// Where the pictures of the walk go: build/e2e-screenshots/shell/{light,dark}/<section>.png.
QString picturesDir()
{
    return qEnvironmentVariable("TAVREL_BINARY_DIR") + QStringLiteral("/e2e-screenshots/shell");
}
}  // namespace

class TestConsoleE2e : public QObject {
    Q_OBJECT

    DemoServer m_server;
    std::unique_ptr<ConsoleHarness> m_console;

    // Walks every section in sidebar order, waits for the app's picture of each and files
    // it under `appearance`.
    void walkSections(const QString& appearance)
    {
        const QString shots = picturesDir();
        const QString dir = shots + QLatin1Char('/') + appearance;
        QDir().mkpath(dir);
        Navigation* navigation = m_console->app()->context().navigation;
        // The channels picture is the README's: it shows the list, not its loading state.
        QVERIFY(spinUntil([&] { return m_console->stores()->channels()->loaded(); }));
        for (const SectionInfo& info : sectionInfos()) {
            const QString path = EpgApp::screenshotPath(shots, info.id);
            QFile::remove(path);
            navigation->go(info.section);
            QVERIFY2(spinUntil([&] { return QFile::exists(path); }), qPrintable(path));
            QCOMPARE(m_console->shell()->shownSection(), std::optional<Section>(info.section));
            const QImage picture(path);
            QVERIFY(picture.width() >= 1320 && picture.height() >= 820);
            const QString filed = dir + QLatin1Char('/') + info.id + QStringLiteral(".png");
            QFile::remove(filed);
            QVERIFY(QFile::rename(path, filed));
        }
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(m_server.start(), qPrintable(m_server.error()));
        m_console = std::make_unique<ConsoleHarness>(m_server, ConsoleHarness::Options{picturesDir(), {}});
    }

    void cleanupTestCase()
    {
        m_console.reset();
        VeltrumTheme::instance()->setForcedBrightness(std::nullopt);
    }

    void ownerWalksEverySectionAndSignsOut()
    {
        VeltrumTheme::instance()->setForcedBrightness(VeltrumBrightness::light);
        QVERIFY(m_console->signInToShell(QStringLiteral("owner")));
        walkSections(QStringLiteral("light"));
        VeltrumTheme::instance()->setForcedBrightness(VeltrumBrightness::dark);
        walkSections(QStringLiteral("dark"));
        VeltrumTheme::instance()->setForcedBrightness(VeltrumBrightness::light);

        // "Sign Out" from the application menu.
        QAction* signOut = nullptr;
        for (QAction* menu : m_console->app()->menuBar()->actions())
            if (menu->menu())
                for (QAction* item : menu->menu()->actions())
                    if (item->text() == QLatin1String("Sign Out"))
                        signOut = item;
        QVERIFY(signOut);
        signOut->trigger();
        QVERIFY(spinUntil([&] { return m_console->login() != nullptr; }));
        LoginScreen* login = m_console->login();
        QCOMPARE(login->findChild<VeltrumTextField*>(u"username"_qs)->text(), QStringLiteral("owner"));
        QVERIFY(login->findChild<VeltrumTextField*>(u"password"_qs)->text().isEmpty());
        // Xvfb runs no window manager: a pop-up of the walk can leave the window inactive, and an
        // inactive window reports no focus widget at all.
        m_console->window()->activateWindow();
        QVERIFY(spinUntil([&] { return login->findChild<VeltrumTextField*>(u"password"_qs)->editor()->hasFocus(); }));
        QVERIFY(!m_console->sessionStore().entry);
    }

    void secondFactorAccountSignsIn()
    {
        QVERIFY(m_console->signIn(QStringLiteral("totp"), DemoServer::password));
        LoginScreen* login = m_console->login();
        QVERIFY(spinUntil([&] { return login->showsCode() && !login->isBusy(); }));
        QCOMPARE(login->message(), std::optional<QString>(LoginScreen::codeHint));
        const QString secret = m_server.consoleSecret(QStringLiteral("totp"));
        QVERIFY(!secret.isEmpty());
        login->findChild<VeltrumTextField*>(u"code"_qs)->setText(DemoServer::codeNow(secret));
        login->submit();
        QVERIFY(spinUntil([&] { return m_console->shell() != nullptr; }));
        QVERIFY(m_console->sessionStore().entry);
    }

    void restartLandsInTheShell()
    {
        QVERIFY(m_console->sessionStore().entry);
        m_console->reopen();
        Root* root = m_console->app()->root();
        QList<Root::View> seen{root->view()};
        // The watching ends with this test; the session goes on into the next one.
        QObject watching;
        connect(m_console->app()->context().session, &SessionController::changed, &watching,
                [root, &seen] { seen << root->view(); });
        QVERIFY(spinUntil([&] { return m_console->shell() != nullptr; }));
        QCOMPARE(seen.first(), Root::View::signingIn);
        QVERIFY(!seen.contains(Root::View::login));
    }

    void revokedSessionReturnsToLogin()
    {
        QVERIFY(m_console->shell());
        QString output;
        QCOMPARE(m_server.admin({QStringLiteral("revoke-sessions"), QStringLiteral("account"), QStringLiteral("totp")},
                                &output),
                 0);
        // The next call finds the token gone.
        m_console->app()->context().stores->channels()->reload();
        QVERIFY(spinUntil([&] { return m_console->login() != nullptr; }));
        LoginScreen* login = m_console->login();
        // The notice may follow the switch to the login screen by a turn of the event loop.
        QVERIFY(spinUntil([&] { return login->findChild<VeltrumBanner*>(u"notice"_qs)->isVisible(); }));
        QCOMPARE(m_console->app()->context().session->notice(),
                 std::optional<QString>(QStringLiteral("Your session ended. Sign in again.")));
        QVERIFY(!m_console->sessionStore().entry);
    }
};

QTEST_MAIN(TestConsoleE2e)
#include "test_console_e2e.moc"
