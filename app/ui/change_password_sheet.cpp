/*
 * Runs the change-password sheet, from the fields to the request and the closing of the sheet.
 * save() does the checks that need no server and starts change(), which sends the request through
 * the open workspace. Both report through m_message and m_busy, and refresh() carries these to the
 * banner and the button. showChangePassword() puts the form and its buttons together and waits
 * until the sheet closes.
 */
#include "ui/change_password_sheet.h"

#include <functional>

#include <QPointer>

#include "api/api_error.h"
#include "api/session_api.h"
#include "kit/veltrum_banner.h"
#include "kit/veltrum_button.h"
#include "kit/veltrum_form_row.h"
#include "kit/veltrum_layout.h"
#include "kit/veltrum_overlay.h"
#include "kit/veltrum_sheet.h"
#include "kit/veltrum_text_field.h"
#include "state/session_controller.h"
#include "state/workspace.h"
#include "ui/detached_task.h"
#include "ui/run_action.h"

namespace {
constexpr int kLabelWidth = 100;
constexpr int kWidth = 440;
}  // namespace

using namespace VeltrumLayout;

ChangePasswordForm::ChangePasswordForm(SessionController* session, QWidget* parent)
    : QWidget(parent)
    , m_session(session)
{
    m_current = new VeltrumTextField;
    m_current->setObjectName(u"current"_qs);
    m_current->setObscure(true);
    m_current->setAutofocus(true);
    m_new = new VeltrumTextField;
    m_new->setObjectName(u"new"_qs);
    m_new->setObscure(true);
    m_repeat = new VeltrumTextField;
    m_repeat->setObjectName(u"repeat"_qs);
    m_repeat->setObscure(true);
    m_repeat->setOnSubmitted([this](const QString&) { save(); });
    m_banner = new VeltrumBanner({}, VeltrumTone::danger);
    m_banner->hide();
    Column{
        Spacing{10},
        new VeltrumFormRow(tr("Current"), m_current, kLabelWidth),
        new VeltrumFormRow(tr("New"), m_new, kLabelWidth),
        new VeltrumFormRow(tr("New again"), m_repeat, kLabelWidth),
        m_banner,
    }
        .attachTo(this);
}

// Must follow each change of m_message or m_busy, as nothing else updates the banner or the
// button. The button is null until setSaveButton() is called.
void ChangePasswordForm::refresh()
{
    m_banner->setVisible(m_message.has_value());
    if (m_message)
        m_banner->setMessage(*m_message);
    if (m_save)
        m_save->setBusy(m_busy);
}

void ChangePasswordForm::save()
{
    // Return in the last field also leads here, so the button's busy state alone would not stop a
    // second request.
    if (m_busy)
        return;
    // Characters as typed; blanks count.
    if (m_new->text().size() < minimumLength) {
        m_message = tr(tooShort);
        refresh();
        return;
    }
    if (m_new->text() != m_repeat->text()) {
        m_message = tr(differ);
        refresh();
        return;
    }
    startDetached(change(), QStringLiteral("Changing the password"));
}

QCoro::Task<> ChangePasswordForm::change()
{
    // The session may have ended while the sheet was open: nothing to send the change to.
    Workspace* workspace = m_session ? m_session->workspace() : nullptr;
    if (!workspace || workspace->disposed()) {
        m_message = tr(signedOut);
        refresh();
        co_return;
    }
    // Clears the message of an earlier attempt; the banner itself follows at the next refresh(),
    // which the busy step calls.
    m_message.reset();
    ActionSteps steps;
    steps.busy = [this](bool busy) {
        m_busy = busy;
        refresh();
    };
    // Only stores the text; it becomes visible through refresh().
    steps.show = [this](const ApiError& error) { m_message = error.message(); };
    QCoro::Task<std::optional<Attempt<>>> changing =
        runAction(this, workspace->api()->changePassword(m_current->text(), m_new->text()), std::move(steps));
    const std::optional<Attempt<>> changed = co_await std::move(changing);
    // Only a result that is present and successful closes the sheet.
    if (changed && changed->ok())
        popVeltrumRoute(this);
}

QCoro::Task<> showChangePassword(QWidget* context, SessionController* session)
{
    // Named before the co_await: g++ 12 builds a lambda temporary that is converted to
    // std::function inside a co_await expression from the wrong slot and destroys it
    // twice, which here released the session's QPointer block once too often.
    std::function<VeltrumSheet*()> build = [guarded = QPointer<SessionController>(session)] {
        auto form = new ChangePasswordForm(guarded);
        auto cancel = new VeltrumButton(ChangePasswordForm::tr("Cancel"), {}, VeltrumButtonKind::secondary);
        // Set after construction because the lambda captures the button itself.
        cancel->setOnPressed([cancel] { popVeltrumRoute(cancel); });
        auto save = new VeltrumButton(
            ChangePasswordForm::tr("Change password"), [form] { form->save(); }, VeltrumButtonKind::primary);
        form->setSaveButton(save);
        return new VeltrumSheet(ChangePasswordForm::tr("Change password"),
                                ChangePasswordForm::tr("At least 12 characters."), form, {cancel, save}, kWidth);
    };
    // The task too is named: its argument is a temporary of the call as well.
    QCoro::Task<> sheet = showVeltrumSheet(context, std::move(build));
    co_await std::move(sheet);
}
