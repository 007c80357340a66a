#pragma once

#include <QWidget>

#include "ui/app_context.h"

class FactRow;
class VeltrumButton;
class VeltrumLabel;

// The signed-in account and its two actions: changing the password and signing out. It
// holds no settings of its own. Its parts carry object names: user, role, changePassword,
// signOut and notRemembered (shown when the session could not be stored for the next
// start).
class SettingsScreen : public QWidget {
    Q_OBJECT
public:
    explicit SettingsScreen(AppContext context, QWidget* parent = nullptr);

private:
    void refresh();

    AppContext m_context;
    FactRow* m_user;
    FactRow* m_role;
    VeltrumButton* m_changePassword;
    VeltrumButton* m_signOut;
    VeltrumLabel* m_notRemembered;
};
