#pragma once

#include <QPointer>
#include <QWidget>

#include "ui/app_context.h"

class QBoxLayout;
class Shell;

// The home view: "Signing in…" while the stored session is being restored (with what
// keeps it waiting when the server cannot be reached), the login
// screen while signed out, the shell while signed in. A view is replaced only when the
// session moves to another of these states, so what is being typed survives the session's
// other notifications.
class Root : public QWidget {
    Q_OBJECT
public:
    enum class View { signingIn, login, shell };

    explicit Root(AppContext context, QWidget* parent = nullptr);

    View view() const { return m_view; }
    QWidget* current() const { return m_current; }

signals:
    void shellShown(Shell* shell);

private:
    void refresh();

    AppContext m_context;
    QBoxLayout* m_layout;
    QPointer<QWidget> m_current;
    View m_view = View::signingIn;
    bool m_built = false;
};
