#pragma once

#include <optional>

#include <QWidget>

#include <qcoro/qcorotask.h>

class SessionController;
class VeltrumBanner;
class VeltrumButton;
class VeltrumTextField;

// The body of the change-password sheet and what its "Change password" does: the local
// checks first (at least 12 characters, both new passwords the same), then the console's
// ChangePassword on the open session. Nothing is trimmed. Its fields carry the object
// names current, new and repeat.
class ChangePasswordForm : public QWidget {
    Q_OBJECT
public:
    static constexpr int minimumLength = 12;
    // Source texts; the form shows them through tr().
    static constexpr const char* tooShort = QT_TR_NOOP("The new password needs at least 12 characters.");
    static constexpr const char* differ = QT_TR_NOOP("The two new passwords differ.");
    static constexpr const char* signedOut =
        QT_TR_NOOP("You are no longer signed in. Sign in again, then change your password.");

    explicit ChangePasswordForm(SessionController* session, QWidget* parent = nullptr);

    // The sheet's "Change password" button, which shows the busy state.
    void setSaveButton(VeltrumButton* button) { m_save = button; }
    bool isBusy() const { return m_busy; }
    const std::optional<QString>& message() const { return m_message; }

    void save();

private:
    QCoro::Task<> change();
    void refresh();

    SessionController* m_session;
    VeltrumTextField* m_current;
    VeltrumTextField* m_new;
    VeltrumTextField* m_repeat;
    VeltrumBanner* m_banner;
    VeltrumButton* m_save = nullptr;
    bool m_busy = false;
    std::optional<QString> m_message;
};

// Opens the change-password sheet over `context`'s window; completes when it closes.
QCoro::Task<> showChangePassword(QWidget* context, SessionController* session);
