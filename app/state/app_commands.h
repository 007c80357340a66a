#pragma once

#include <functional>
#include <map>

#include <QObject>

#include "state/cmd.h"

// The registry through which the shown screen offers New, Save, Find and Refresh to the
// menu bar. A binding belongs to the screen (`owner`) that made it: unbinding only removes
// the owner's own binding, so a screen going away never takes a newer screen's handler.
// Listeners hear of a change after the current frame, so a command is available right
// after its screen first appears.
class AppCommands : public QObject {
    Q_OBJECT
public:
    using Handler = std::function<void()>;
    using QObject::QObject;

    void bind(Cmd cmd, QObject* owner, Handler handler);
    void unbind(Cmd cmd, QObject* owner);
    bool has(Cmd cmd) const;
    // Calls the bound handler; false when none is bound.
    bool run(Cmd cmd);

    bool disposed() const { return m_disposed; }
    void dispose();

signals:
    void changed();

private:
    struct Binding {
        const QObject* owner;  // identity only; never dereferenced
        Handler handler;
        QMetaObject::Connection ownerGone;
    };
    void remove(Cmd cmd);
    void notifyAfterFrame();

    std::map<Cmd, Binding> m_bindings;
    bool m_disposed = false;
    bool m_notifyPending = false;
};
