#pragma once

#include <QWidget>

class SessionController;
class VeltrumButton;
class VeltrumEmpty;

// What the window shows while the stored session is being restored: "Signing in…", and,
// while the server cannot be reached, why, that it keeps trying, and a way to sign in
// again instead.
class SigningInView : public QWidget {
    Q_OBJECT
public:
    explicit SigningInView(SessionController* session, QWidget* parent = nullptr);

    VeltrumEmpty* status() const { return m_status; }
    VeltrumButton* signInAgain() const { return m_signInAgain; }

private:
    void refresh();

    SessionController* m_session;
    VeltrumEmpty* m_status;
    VeltrumButton* m_signInAgain;
};
