#include "support/console_harness.h"

#include <QElapsedTimer>
#include <QTest>
#include <QVBoxLayout>

#include "api/grpc_epg_api.h"
#include "identity/identity_sign_in.h"
#include "kit/veltrum_button.h"
#include "kit/veltrum_overlay.h"
#include "kit/veltrum_text_field.h"
#include "state/session_controller.h"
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
    while (!done() && timer.elapsed() < ms)
        QTest::qWait(20);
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

void ConsoleHarness::reopen()
{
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

bool ConsoleHarness::signIn(const QString& user, const QString& password, const QString& code)
{
    if (!spinUntil([this] { return login() != nullptr; }))
        return false;
    LoginScreen* screen = login();
    screen->usernameField()->setText(user);
    screen->passwordField()->setText(password);
    screen->codeField()->setText(code);
    screen->submit();
    return true;
}

VeltrumButton* ConsoleHarness::buttonOnTop(const QString& label) const
{
    VeltrumButton* found = nullptr;
    spinUntil([&] {
        const auto open = VeltrumOverlay::openIn(window());
        // A surface still fading in has its opening effect on.
        if (open.isEmpty() || open.last()->panel()->graphicsEffect())
            return false;
        for (VeltrumButton* b : open.last()->findChildren<VeltrumButton*>())
            if (b->label() == label)
                found = b;
        return found != nullptr;
    });
    return found;
}

}  // namespace testsupport
