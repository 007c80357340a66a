#pragma once

#include <functional>
#include <memory>

#include <QPointer>
#include <QWidget>

#include "ui/app_context.h"

class AppCommands;
class EpgMenuBar;
class FileService;
class Navigation;
class Root;
class SessionController;
class UpdateHost;
class VeltrumApp;
class WorkspaceScope;

// The application root: owns the session controller, the navigation state, the command
// registry and the store scope for the life of the window, asks the session to restore
// itself, and shows the menu bar above the root view.
class EpgApp : public QWidget {
    Q_OBJECT
public:
    struct Options {
        // Asks the host to quit.
        std::function<void()> quit;
        // When set, a PNG of the window is saved here after each section change.
        QString screenshotDir;
    };

    EpgApp(std::unique_ptr<SessionController> session, std::shared_ptr<FileService> files, Options options,
           QWidget* parent = nullptr);
    ~EpgApp() override;

    const AppContext& context() const { return m_context; }
    Root* root() const { return m_root; }
    EpgMenuBar* menuBar() const { return m_menuBar; }
    UpdateHost* updateHost() const { return m_updateHost; }

    // Where screenshots go when the section `id` was shown: DIR/<id>.png.
    static QString screenshotPath(const QString& dir, const QString& id);

private:
    void screenshotLater();

    std::unique_ptr<SessionController> m_session;
    std::shared_ptr<FileService> m_files;
    std::unique_ptr<Navigation> m_navigation;
    std::unique_ptr<AppCommands> m_commands;
    std::unique_ptr<WorkspaceScope> m_scope;
    AppContext m_context;
    Options m_options;
    VeltrumApp* m_app = nullptr;
    Root* m_root = nullptr;
    EpgMenuBar* m_menuBar = nullptr;
    UpdateHost* m_updateHost = nullptr;
};
