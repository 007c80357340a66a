#include "ui/settings_screen.h"

#include <QHBoxLayout>
#include <QScrollArea>
#include <QVBoxLayout>

#include "kit/veltrum_button.h"
#include "kit/veltrum_label.h"
#include "kit/veltrum_nav_bar.h"
#include "kit/veltrum_scaffold.h"
#include "kit/veltrum_section.h"
#include "state/permissions.h"
#include "state/session_controller.h"
#include "ui/change_password_sheet.h"
#include "ui/detached_task.h"
#include "ui/screen_registry.h"
#include "ui/widgets/fact_row.h"
#include "util/std_string.h"

namespace {
const ScreenRegistration registration(Section::settings, [](const AppContext& context) -> QWidget* {
    return new SettingsScreen(context);
});
}  // namespace

SettingsScreen::SettingsScreen(AppContext context, QWidget* parent)
    : QWidget(parent)
    , m_context(context)
{
    m_user = new FactRow(tr("User"), {});
    m_user->setObjectName(u"user"_qs);
    m_role = new FactRow(tr("Role"), {});
    m_role->setObjectName(u"role"_qs);

    auto buttons = new QWidget;
    auto row = new QHBoxLayout(buttons);
    row->setContentsMargins(12, 8, 12, 8);
    row->setSpacing(8);
    SessionController* session = context.session;
    m_changePassword = new VeltrumButton(
        tr("Change password…"),
        [this, session] { startDetached(showChangePassword(this, session), QStringLiteral("Changing the password")); },
        VeltrumButtonKind::secondary);
    m_changePassword->setObjectName(u"changePassword"_qs);
    m_signOut = new VeltrumButton(
        tr("Sign out"), [session] { startDetached(session->signOut(), QStringLiteral("Signing out")); },
        VeltrumButtonKind::destructive);
    m_signOut->setObjectName(u"signOut"_qs);
    row->addWidget(m_changePassword);
    row->addWidget(m_signOut);
    row->addStretch(1);

    m_notRemembered =
        new VeltrumLabel(tr("This sign-in will not be remembered on this computer: the system's password store "
                            "did not keep it, so the next start asks you to sign in again."),
                         VeltrumTextRole::secondary);
    m_notRemembered->setObjectName(u"notRemembered"_qs);
    m_notRemembered->setWordWrap(true);
    auto note = new QWidget;
    auto noteLayout = new QVBoxLayout(note);
    noteLayout->setContentsMargins(12, 0, 12, 8);
    noteLayout->addWidget(m_notRemembered);

    auto content = new QWidget;
    auto column = new QVBoxLayout(content);
    column->setContentsMargins(20, 20, 20, 20);
    column->addWidget(new VeltrumSection(tr("Account"), {m_user, m_role, note, buttons}));
    column->addStretch(1);
    auto scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setWidget(content);
    scroll->viewport()->setAutoFillBackground(false);
    content->setAutoFillBackground(false);

    auto layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new VeltrumScaffold(new VeltrumNavBar(tr("Settings")), scroll));

    connect(session, &SessionController::changed, this, &SettingsScreen::refresh);
    refresh();
}

void SettingsScreen::refresh()
{
    const std::optional<console::User>& user = m_context.session->user();
    m_user->setValue(user ? qstr(user->username()) : QString());
    QStringList roles;
    if (user)
        for (int role : user->roles())
            roles << roleLabel(role);
    m_role->setValue(roles.join(QStringLiteral(", ")));
    m_notRemembered->parentWidget()->setVisible(m_context.session->remembered() == false);
}
