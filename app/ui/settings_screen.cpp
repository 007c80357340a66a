/*
 * Registers and builds the page for the signed-in account. The constructor lays out the fixed
 * parts once and ends in refresh(), which fills in what depends on the session; the session's
 * changed signal runs refresh() again, so the rows follow the account without rebuilding the page.
 * The two buttons start detached tasks and do not wait for them.
 */
#include "ui/settings_screen.h"

#include <QScrollArea>

#include "kit/veltrum_button.h"
#include "kit/veltrum_label.h"
#include "kit/veltrum_layout.h"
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
// Static initialisation stores just the lambda; the widget is made later, when the factory is
// called.
const ScreenRegistration registration(Section::settings, [](const AppContext& context) -> QWidget* {
    return new SettingsScreen(context);
});
}  // namespace

using namespace VeltrumLayout;

SettingsScreen::SettingsScreen(AppContext context, QWidget* parent)
    : QWidget(parent)
    , m_context(context)
{
    m_user = new FactRow(tr("User"), {});
    m_user->setObjectName(u"user"_qs);
    m_role = new FactRow(tr("Role"), {});
    m_role->setObjectName(u"role"_qs);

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
    QWidget* buttons = Row{Margins{12, 8, 12, 8}, Spacing{8}, m_changePassword, m_signOut, Stretch{}}.widget();

    m_notRemembered =
        new VeltrumLabel(tr("This sign-in will not be remembered on this computer: the system's password store "
                            "did not keep it, so the next start asks you to sign in again."),
                         VeltrumTextRole::secondary);
    m_notRemembered->setObjectName(u"notRemembered"_qs);
    m_notRemembered->setWordWrap(true);
    QWidget* note = Column{Margins{12, 0, 12, 8}, m_notRemembered}.widget();

    QWidget* content =
        Column{Margins{20}, new VeltrumSection(tr("Account"), {m_user, m_role, note, buttons}), Stretch{}}.widget();
    auto scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setWidget(content);
    // These come after setWidget() because QScrollArea::setWidget() turns the content's
    // autoFillBackground on; set earlier, the content's flag would be overwritten.
    scroll->viewport()->setAutoFillBackground(false);
    content->setAutoFillBackground(false);

    Column{new VeltrumScaffold(new VeltrumNavBar(tr("Settings")), scroll)}.attachTo(this);

    connect(session, &SessionController::changed, this, &SettingsScreen::refresh);
    refresh();
}

// Without a user both rows are blanked rather than left with the previous account's values.
// Several roles are joined into one line, as in "A, B".
void SettingsScreen::refresh()
{
    const std::optional<console::User>& user = m_context.session->user();
    m_user->setValue(user ? qstr(user->username()) : QString());
    QStringList roles;
    if (user)
        for (int role : user->roles())
            roles << roleLabel(role);
    m_role->setValue(roles.join(QStringLiteral(", ")));
    // Hides the wrapping column made in the constructor, not just the label, so its margins leave
    // no gap.
    m_notRemembered->parentWidget()->setVisible(m_context.session->remembered() == false);
}
