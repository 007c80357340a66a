/*
 * Runs the application in one window against a server the caller owns, and drives it by polling: a
 * step sets something going, then spinUntil() turns the event loop until a condition on the live
 * widgets holds. The constructor and a restart both go through reopen(), which builds a new
 * window, app and session controller around the one store in m_store. showing() chains
 * construction, sign-in and navigation. The server is held by reference, so it must outlive the
 * harness.
 */
#include "support/console_harness.h"

#include <QDir>
#include <QElapsedTimer>
#include <QTest>
#include <QVBoxLayout>

#include "api/grpc_epg_api.h"
#include "identity/identity_sign_in.h"
#include "kit/veltrum_button.h"
#include "kit/veltrum_overlay.h"
#include "kit/veltrum_text_field.h"
#include "kit/veltrum_theme.h"
#include "state/channels_store.h"
#include "state/navigation.h"
#include "state/session_controller.h"
#include "state/workspace_scope.h"
#include "support/demo_server.h"
#include "ui/epg_app.h"
#include "ui/login_screen.h"
#include "ui/root.h"
#include "ui/shell.h"
#include "util/selector_file_service.h"
#include "unit/state/memory_session_store.h"

namespace testsupport {

bool spinUntil(const std::function<bool()>& done, int ms)
{
    QElapsedTimer timer;
    timer.start();
    // The condition is asked before the clock, so one that already holds returns without a wait,
    // even with `ms` at 0.
    while (!done() && timer.elapsed() < ms)
        QTest::qWait(20);
    // Asks once more, so a condition that came true during the last wait still counts as met.
    return done();
}

ConsoleHarness::ConsoleHarness(const DemoServer& server, Options options)
    : m_server(server)
    , m_options(std::move(options))
    , m_store(std::make_shared<MemorySessionStore>())
{
    reopen();
}

ConsoleHarness::~ConsoleHarness() = default;

std::unique_ptr<ConsoleHarness> ConsoleHarness::showing(const DemoServer& server, const QString& user, Section section,
                                                        std::optional<QString> channel,
                                                        std::function<bool(const ConsoleHarness&)> shown,
                                                        Options options)
{
    auto console = std::make_unique<ConsoleHarness>(server, std::move(options));
    const ConsoleHarness& c = *console;
    if (!console->signInToShell(user) || !console->go(section, std::move(channel), [&] { return shown(c); }))
        return nullptr;
    return console;
}

void ConsoleHarness::reopen()
{
    // The window owns the app through its layout, so the reset below deletes it; clearing the
    // pointer first keeps login() and shell() from reaching a dead widget.
    m_app = nullptr;
    m_window.reset();
    const Endpoint identity = m_options.identity.value_or(m_server.identity());
    auto session =
        std::make_unique<SessionController>(GrpcEpgApi::factory(m_server.ca(), m_server.console(), m_server.epg()),
                                            m_store, IdentitySignIn::grpc(m_server.ca(), identity));
    m_window = std::make_unique<QWidget>();
    auto layout = new QVBoxLayout(m_window.get());
    layout->setContentsMargins(0, 0, 0, 0);
    // The desktop file service, as the real console has: files reach the import screen by
    // drag and drop (a test never opens its dialogs).
    m_app = new EpgApp(std::move(session), std::make_shared<SelectorFileService>(m_window.get()),
                       EpgApp::Options{{}, m_options.screenshotDir});
    layout->addWidget(m_app);
    m_window->resize(1320, 820);
    m_window->show();
}

LoginScreen* ConsoleHarness::login() const
{
    return m_app ? qobject_cast<LoginScreen*>(m_app->root()->current()) : nullptr;
}

Shell* ConsoleHarness::shell() const
{
    return m_app ? qobject_cast<Shell*>(m_app->root()->current()) : nullptr;
}

WorkspaceScope* ConsoleHarness::stores() const
{
    return m_app->context().stores;
}

bool ConsoleHarness::signIn(const QString& user, const QString& password, const QString& code)
{
    if (!spinUntil([this] { return login() != nullptr; }))
        return false;
    LoginScreen* screen = login();
    screen->findChild<VeltrumTextField*>(u"username"_qs)->setText(user);
    screen->findChild<VeltrumTextField*>(u"password"_qs)->setText(password);
    screen->findChild<VeltrumTextField*>(u"code"_qs)->setText(code);
    screen->submit();
    // True means the form was submitted, not that the sign-in was accepted; signInToShell() waits
    // for that outcome.
    return true;
}

bool ConsoleHarness::signInToShell(const QString& user)
{
    return signIn(user, DemoServer::password) && spinUntil([this] {
               // stores() is asked only once the shell shows; until then the null pointer keeps
               // the wait going. An empty channel list also counts as not ready.
               const ChannelsStore* channels = shell() ? stores()->channels() : nullptr;
               return channels && channels->loaded() && !channels->channels().isEmpty();
           });
}

bool ConsoleHarness::go(Section section, std::optional<QString> channel, const std::function<bool()>& shown)
{
    m_app->context().navigation->go(section, std::move(channel));
    // The first check comes right after the navigation call, so `shown` should be something the
    // previous screen does not already satisfy.
    return spinUntil(shown);
}

bool ConsoleHarness::picture(const QString& name) const
{
    const QString root =
        qEnvironmentVariable("TAVREL_BINARY_DIR") + QStringLiteral("/e2e-screenshots/") + m_options.pictures;
    bool saved = true;
    for (const auto& [brightness, folder] : {std::pair{VeltrumBrightness::light, QStringLiteral("light")},
                                             std::pair{VeltrumBrightness::dark, QStringLiteral("dark")}}) {
        VeltrumTheme::instance()->setForcedBrightness(brightness);
        QTest::qWait(50);
        const QString dir = root + QLatin1Char('/') + folder;
        QDir().mkpath(dir);
        // The save stands left of &&, so the dark picture is still written when the light one
        // failed.
        saved = window()->grab().save(dir + QLatin1Char('/') + name + QStringLiteral(".png")) && saved;
    }
    // The forced brightness sits on the shared theme instance, so without this the dark setting
    // would stay on for whatever is drawn next.
    VeltrumTheme::instance()->setForcedBrightness(VeltrumBrightness::light);
    return saved;
}

VeltrumButton* ConsoleHarness::buttonOnTop(const QString& label) const
{
    VeltrumButton* found = nullptr;
    spinUntil([&] {
        const auto open = VeltrumOverlay::openIn(window());
        // A surface still fading in has its opening effect on.
        if (open.isEmpty() || open.last()->panel()->graphicsEffect())
            return false;
        // There is no break, so when several buttons carry the label the last one found wins.
        for (VeltrumButton* b : open.last()->findChildren<VeltrumButton*>())
            if (b->label() == label)
                found = b;
        return found != nullptr;
    });
    return found;
}

}  // namespace testsupport
