#pragma once

#include <optional>

#include <QWidget>

#include <qcoro/qcorotask.h>

class ApiError;
class SessionController;
class VeltrumBanner;
class VeltrumButton;
class VeltrumFormRow;
class VeltrumTextField;

// What the window shows while nobody is signed in: user name and password, and a
// six-digit code once the server has said one is needed. Whatever was typed stays after
// a failure. Its parts carry object names: username, password, code, signIn, notice and
// message.
class LoginScreen : public QWidget {
    Q_OBJECT
public:
    // Source texts; the screen shows them through tr().
    static constexpr const char* codeHint = QT_TR_NOOP("Enter the six-digit code from your authenticator.");
    static constexpr const char* wrongCode =
        QT_TR_NOOP("That code is wrong or has expired. Enter the current six-digit code from your authenticator.");

    explicit LoginScreen(SessionController* session, QWidget* parent = nullptr);

    bool showsCode() const { return m_showCode; }
    bool isBusy() const { return m_busy; }
    const std::optional<QString>& message() const { return m_message; }

    void submit();

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    QCoro::Task<> signIn();
    // A refusal: the code field and its hint when a one-time code is wanted, else the message.
    void showRefusal(const ApiError& error);
    void refresh();

    SessionController* m_session;
    VeltrumTextField* m_username;
    VeltrumTextField* m_password;
    VeltrumTextField* m_code;
    VeltrumFormRow* m_codeRow;
    VeltrumBanner* m_notice;
    VeltrumBanner* m_messageBanner;
    VeltrumButton* m_signIn;
    bool m_showCode = false;
    bool m_busy = false;
    bool m_focusedOnce = false;
    std::optional<QString> m_message;
    // The message is a refusal of the code that was sent, not the hint to send one.
    bool m_codeRefused = false;
    // The attempt being answered sent a code (the server words a wrong code like a missing one).
    bool m_codeSent = false;
};
