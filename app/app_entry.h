#pragma once

class QMainWindow;

namespace tavrel {

// The one entry point the host calls: runs the application inside the host's window.
void startApp(QMainWindow* window);

}  // namespace tavrel
