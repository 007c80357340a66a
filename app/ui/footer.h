#pragma once

#include <QPointer>
#include <QWidget>

class SessionController;
class VeltrumLabel;
class WatchController;
class Workspace;

// The bottom of the sidebar: whether the change stream is live (a green dot and "Live",
// else an orange dot and its state), the signed-in user's name and roles.
class Footer : public QWidget {
    Q_OBJECT
public:
    Footer(Workspace* workspace, SessionController* session, QWidget* parent = nullptr);

    QString statusText() const;
    // True while the dot shows the stream live (success colour), else it is the warning
    // colour.
    bool showsLive() const;
    QString usernameText() const;
    QString rolesText() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void refresh();

    QPointer<WatchController> m_watcher;
    QPointer<SessionController> m_session;
    QWidget* m_dot;
    VeltrumLabel* m_status;
    VeltrumLabel* m_username;
    VeltrumLabel* m_roles;
    bool m_live = false;
};
