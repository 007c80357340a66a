#pragma once

// ConsoleHarness: one console — the application with its real session controller, gRPC
// API and identity client — in a 1320 × 820 window against a DemoServer. Its remembered
// session lives in memory and outlives reopen(), so reopening is a restart of the app.

#include <functional>
#include <memory>
#include <optional>

#include <QString>
#include <QWidget>

#include "api/endpoint.h"

class EpgApp;
class LoginScreen;
class MemorySessionStore;
class Shell;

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
    };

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

    // The button labelled `label` on the surface on top (a dialog or sheet), once it has
    // finished opening; null when none shows within a few seconds.
    VeltrumButton* buttonOnTop(const QString& label) const;

    // Waits for the login screen, fills it in and submits.
    bool signIn(const QString& user, const QString& password, const QString& code = {});

private:
    const DemoServer& m_server;
    Options m_options;
    std::shared_ptr<MemorySessionStore> m_store;
    std::unique_ptr<QWidget> m_window;
    EpgApp* m_app = nullptr;
};

}  // namespace testsupport
