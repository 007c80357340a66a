#pragma once

// ConsoleHarness: one console — the application with its real session controller, gRPC
// API and identity client — in a 1320 × 820 window against a DemoServer. Its remembered
// session lives in memory and outlives reopen(), so reopening is a restart of the app.
//
//   auto c = ConsoleHarness::showing(m_server, u"owner"_s, Section::review, {},
//                                    [](const ConsoleHarness& c) { return c.screen<ReviewScreen>(); });
//   QVERIFY(c);
//   QVERIFY(c->picture(u"review-queue"_s));

#include <functional>
#include <memory>
#include <optional>

#include <QString>
#include <QWidget>

#include "api/endpoint.h"
#include "state/section.h"
#include "ui/shell.h"

class EpgApp;
class LoginScreen;
class MemorySessionStore;
class WorkspaceScope;

class VeltrumButton;

namespace testsupport {

class DemoServer;

// Runs the event loop until `done` holds or `ms` pass; returns `done()`.
bool spinUntil(const std::function<bool()>& done, int ms = 20000);

class ConsoleHarness {
public:
    struct Options {
        // Where the app saves a picture after each section change; empty for none.
        QString screenshotDir;
        // The identity endpoint when it is not the server's (for example a closed port).
        std::optional<Endpoint> identity;
        // The folder of picture() under <build>/e2e-screenshots.
        QString pictures;
    };

    // A console signed in as `user` with the demo password that shows `section` (of
    // `channel`) and in which `shown` holds; null when any of it does not happen in time.
    static std::unique_ptr<ConsoleHarness> showing(const DemoServer& server, const QString& user, Section section,
                                                   std::optional<QString> channel,
                                                   std::function<bool(const ConsoleHarness&)> shown,
                                                   Options options = {});

    explicit ConsoleHarness(const DemoServer& server, Options options = {});
    ~ConsoleHarness();

    // Closes the window and opens a new app with the same remembered session.
    void reopen();

    QWidget* window() const { return m_window.get(); }
    EpgApp* app() const { return m_app; }
    MemorySessionStore& sessionStore() const { return *m_store; }
    // The login screen or the shell when the root shows it, else null.
    LoginScreen* login() const;
    Shell* shell() const;
    // The screen the shell shows when it is a `Screen`, else null.
    template <class Screen>
    Screen* screen() const
    {
        Shell* s = shell();
        return s ? qobject_cast<Screen*>(s->screen()) : nullptr;
    }
    // The stores of the signed-in session.
    WorkspaceScope* stores() const;

    // The button labelled `label` on the surface on top (a dialog or sheet), once it has
    // finished opening; null when none shows within a few seconds.
    VeltrumButton* buttonOnTop(const QString& label) const;

    // Waits for the login screen, fills it in and submits.
    bool signIn(const QString& user, const QString& password, const QString& code = {});
    // Signs in as `user` with the demo password and waits for the shell and its channels.
    bool signInToShell(const QString& user);
    // Goes to `section` (of `channel`) and waits until `shown` holds.
    bool go(Section section, std::optional<QString> channel, const std::function<bool()>& shown);

    // Saves the window light and dark as <build>/e2e-screenshots/<pictures>/{light,dark}/<name>.png;
    // the console stays light.
    bool picture(const QString& name) const;

private:
    const DemoServer& m_server;
    Options m_options;
    std::shared_ptr<MemorySessionStore> m_store;
    std::unique_ptr<QWidget> m_window;
    EpgApp* m_app = nullptr;
};

}  // namespace testsupport
