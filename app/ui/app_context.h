#pragma once

class AppCommands;
class FileService;
class Navigation;
class SessionController;
class WorkspaceScope;

// What the application root offers every screen: the session, the navigation state, the
// command registry, the file service, and the stores of the open session (placeholders
// while signed out). The root owns all of them for the life of the window.
struct AppContext {
    SessionController* session = nullptr;
    Navigation* navigation = nullptr;
    AppCommands* commands = nullptr;
    FileService* files = nullptr;
    WorkspaceScope* stores = nullptr;
};
