#pragma once

#include <functional>
#include <memory>

#include <QString>

class FileService;
class QMainWindow;
class SessionStore;

namespace tavrel {

// What the host hands the application: the platform's services, as interfaces the
// application owns from then on, and the way to ask the host to quit.
struct PlatformServices {
    // Native open and save dialogs, and the files dropped onto the window.
    std::shared_ptr<FileService> files;
    // The platform's secure credential store, where the session is remembered.
    std::shared_ptr<SessionStore> credentials;
    // Quits the process with that exit code.
    std::function<void(int)> quit;
};

// Development aids the host reads from its command line.
struct StartOptions {
    // When set, a PNG of the window is saved here after each section change.
    QString screenshotDir;
};

// The one entry point the host calls: wires the connection to the servers and the
// session, then runs the application inside the host's window. Start-up that cannot go
// on (the built-in certificate authority is missing) says why on standard error and quits
// with exit code 1; the window then never shows the application.
void startApp(QMainWindow* window, PlatformServices services, StartOptions options = {});

}  // namespace tavrel
