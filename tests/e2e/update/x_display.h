#pragma once

// XDisplay: an Xvfb server of the test's own, on which real console processes run, with
// what a person does on it: look at a program's window (ImageMagick's import) and click
// a place in it (xdotool).

#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>

namespace testsupport {

class XDisplay {
public:
    // Starts Xvfb on a free display number; name() is empty when it did not start.
    XDisplay();
    ~XDisplay();
    XDisplay(const XDisplay&) = delete;
    XDisplay& operator=(const XDisplay&) = delete;

    // ":N", or empty.
    const QString& name() const { return m_name; }
    // `base` with DISPLAY set to this display and the xcb platform.
    QProcessEnvironment environment(QProcessEnvironment base = QProcessEnvironment::systemEnvironment()) const;

    // The visible top-level window of process `pid`, or 0 when it has none yet.
    qulonglong windowOf(qint64 pid) const;
    // The window's picture as it is on the screen; null when it cannot be taken.
    QImage picture(qulonglong window) const;
    // A left click at `x`, `y` inside the window.
    bool click(qulonglong window, int x, int y) const;
    // Gives the window the keyboard and types `keys`, each an xdotool key name ("Tab") or,
    // quoted in "…", text to type.
    bool type(qulonglong window, const QStringList& keys) const;

private:
    QString run(const QString& program, const QStringList& arguments, bool* ok = nullptr) const;

    QProcess m_server;
    QString m_name;
};

}  // namespace testsupport
