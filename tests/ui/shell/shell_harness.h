#pragma once

// The application root over fakes: a session store in memory, an identity service that
// cannot be reached (so the console's own login answers), and fake APIs whose common
// calls the harness answers: login, whoAmI and the lists the shell's badges read.

#include <QElapsedTimer>
#include <QTest>

#include "identity/identity_sign_in.h"
#include "identity/identity_transport.h"
#include "state/session_controller.h"
#include "state/session_store.h"
#include "ui/epg_app.h"
#include "unit/state/fake_api.h"
#include "util/file_service.h"

class MemorySessionStore : public SessionStore {
public:
    std::optional<SavedSession> saved;
    bool writeFails = false;  // a Secret Service that refuses or never answers
    QCoro::Task<std::optional<SavedSession>> read() override { co_return saved; }
    QCoro::Task<bool> write(SavedSession session) override
    {
        if (writeFails)
            co_return false;
        saved = session;
        co_return true;
    }
    QCoro::Task<> clear() override
    {
        saved.reset();
        co_return;
    }
};

class UnreachableIdentity : public IdentityTransport {
public:
    QCoro::Task<veltrum::identity::v1::LoginResponse> login(QString, QString, QString) override
    {
        throw GrpcFailure(StatusCode::unavailable, "connection refused");
        co_return {};
    }
    QCoro::Task<> logout(QString) override { co_return; }
};

inline console::User makeUser(const QString& name, QList<console::Role> roles)
{
    console::User user;
    user.set_username(name.toStdString());
    for (console::Role role : roles)
        user.add_roles(role);
    return user;
}

inline bool spinUntil(const std::function<bool()>& done, int ms = 3000)
{
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < ms)
        QTest::qWait(10);
    return done();
}

struct ShellHarness {
    std::shared_ptr<MemorySessionStore> store = std::make_shared<MemorySessionStore>();
    std::vector<FakeApi*> apis;
    console::User user = makeUser(QStringLiteral("ana"), {console::ROLE_OWNER, console::ROLE_SCHEDULER});
    // Answers what the harness does not; calls it leaves alone wait.
    std::function<bool(FakeCall&)> extra;
    int loginCalls = 0;
    std::function<void(FakeCall&)> onLogin;
    std::unique_ptr<QWidget> window;
    // The file service the app hands its screens; none unless a test sets one.
    std::shared_ptr<FileService> files;
    EpgApp* app = nullptr;

    // The session's workspace goes from the event loop: let it go while the harness (and
    // the test's locals its answers refer to) still exist.
    ~ShellHarness()
    {
        window.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    FakeApi* api() const { return apis.empty() ? nullptr : apis.back(); }

    void answer(FakeCall& call)
    {
        if (extra && extra(call))
            return;
        if (call.name == QLatin1String("login")) {
            ++loginCalls;
            if (onLogin) {
                onLogin(call);
                return;
            }
            console::LoginResponse response;
            response.set_token("token-1");
            *response.mutable_user() = user;
            call.resolve(response);
        } else if (call.name == QLatin1String("whoAmI")) {
            call.resolve(user);
        } else if (call.name == QLatin1String("listChannels")) {
            call.resolve(QList<epg::ChannelHealth>());
        } else if (call.name == QLatin1String("listRevisions")) {
            call.resolve(QList<epg::Revision>());
        } else if (call.name == QLatin1String("logout") || call.name == QLatin1String("changePassword")) {
            call.resolve();
        }
    }

    void start()
    {
        auto factory = [this](std::function<void()> onExpired) -> std::unique_ptr<SessionApi> {
            auto api = std::make_unique<FakeApi>(std::move(onExpired));
            api->responder = [this](FakeCall& call) { answer(call); };
            apis.push_back(api.get());
            return api;
        };
        auto session = std::make_unique<SessionController>(factory, store,
                                                           IdentitySignIn(std::make_shared<UnreachableIdentity>()));
        window = std::make_unique<QWidget>();
        auto layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        app = new EpgApp(std::move(session), files, {});
        layout->addWidget(app);
        window->resize(1320, 820);
        window->show();
        QApplication::setActiveWindow(window.get());
    }

    SessionController* session() const { return app->context().session; }
};
