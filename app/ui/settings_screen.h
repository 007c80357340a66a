#pragma once

#include <QWidget>

#include "ui/app_context.h"

class FactRow;
class VeltrumButton;
class VeltrumLabel;

// The signed-in account and its two actions: changing the password and signing out. It
// holds no settings of its own.
class SettingsScreen : public QWidget {
    Q_OBJECT
public:
    explicit SettingsScreen(AppContext context, QWidget* parent = nullptr);

    FactRow* userRow() const { return m_user; }
    FactRow* roleRow() const { return m_role; }
    VeltrumButton* changePasswordButton() const { return m_changePassword; }
    VeltrumButton* signOutButton() const { return m_signOut; }
    // Shown when the session could not be stored for the next start.
    VeltrumLabel* notRememberedNote() const { return m_notRemembered; }

private:
    void refresh();

    AppContext m_context;
    FactRow* m_user;
    FactRow* m_role;
    VeltrumButton* m_changePassword;
    VeltrumButton* m_signOut;
    VeltrumLabel* m_notRemembered;
};
