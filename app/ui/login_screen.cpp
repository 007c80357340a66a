/*
 * Shows the sign-in form and runs one attempt at a time. The button and Return in the password or
 * code field lead to submit(), which starts signIn() detached; that passes the typed texts to the
 * session through runAction. The attempt reports back through two callbacks: a busy change, which
 * redraws the form, and a refusal, which showRefusal() turns into a message and, if needed, a code
 * field. State is kept in member fields and refresh() copies it to the widgets, so a changed field
 * becomes visible at the next refresh().
 */
#include "ui/login_screen.h"

#include <QPainter>
#include <QTimer>

#include "api/api_error.h"
#include "kit/veltrum_banner.h"
#include "kit/veltrum_button.h"
#include "kit/veltrum_form_row.h"
#include "kit/veltrum_icon.h"
#include "kit/veltrum_label.h"
#include "kit/veltrum_layout.h"
#include "kit/veltrum_text_field.h"
#include "kit/veltrum_theme.h"
#include "state/session_controller.h"
#include "ui/detached_task.h"
#include "ui/run_action.h"

namespace {
constexpr int kColumnWidth = 400;
constexpr int kLabelWidth = 80;
}  // namespace

using namespace VeltrumLayout;

LoginScreen::LoginScreen(SessionController* session, QWidget* parent)
    : QWidget(parent)
    , m_session(session)
{
    auto icon = new VeltrumIcon(VeltrumIconRole::calendar, 44);
    VeltrumTheme::follow(icon, [icon] { icon->setColor(VeltrumTheme::of(icon).accent); });
    auto title = new VeltrumLabel(tr("Tavrel EPG"), VeltrumTextRole::title);
    title->setAlignment(Qt::AlignCenter);
    auto subtitle = new VeltrumLabel(tr("Sign in with your staff account"), VeltrumTextRole::secondary);
    subtitle->setAlignment(Qt::AlignCenter);

    m_notice = new VeltrumBanner({}, VeltrumTone::accent);
    m_notice->setObjectName(u"notice"_qs);

    m_username = new VeltrumTextField;
    m_username->setObjectName(u"username"_qs);
    m_username->setText(session->lastUsername());
    // Return in the user name does nothing: people press it to move on, not to sign in.

    m_password = new VeltrumTextField;
    m_password->setObjectName(u"password"_qs);
    m_password->setObscure(true);
    m_password->setOnSubmitted([this](const QString&) { submit(); });

    m_code = new VeltrumTextField;
    m_code->setObjectName(u"code"_qs);
    m_code->setPlaceholder(QStringLiteral("123456"));
    m_code->setOnSubmitted([this](const QString&) { submit(); });
    m_codeRow = new VeltrumFormRow(tr("Code"), m_code, kLabelWidth);
    m_codeRow->hide();

    m_messageBanner = new VeltrumBanner({}, VeltrumTone::danger);
    m_messageBanner->setObjectName(u"message"_qs);

    m_signIn = new VeltrumButton(
        tr("Sign in"), [this] { submit(); }, VeltrumButtonKind::primary);
    m_signIn->setObjectName(u"signIn"_qs);

    QWidget* column =
        Column{
            Spacing{12},
            Align{icon, Qt::AlignHCenter},
            title,
            subtitle,
            m_notice,
            new VeltrumFormRow(tr("User name"), m_username, kLabelWidth),
            new VeltrumFormRow(tr("Password"), m_password, kLabelWidth),
            m_codeRow,
            m_messageBanner,
            Align{m_signIn, Qt::AlignRight},
        }
            .widget();
    column->setFixedWidth(kColumnWidth);

    // 9 px margins: what the style gives a widget's own layout.
    Column{Margins{9}, Stretch{}, Row{Stretch{}, column, Stretch{}}, Stretch{}}.attachTo(this);

    // The signal tells of later changes, so the direct call below is what first hides the empty
    // banners.
    connect(session, &SessionController::changed, this, &LoginScreen::refresh);
    refresh();
}

void LoginScreen::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), VeltrumTheme::of(this).bar);
}

void LoginScreen::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Focus is placed on the first show alone; when the screen is shown again, the focus stays as
    // it is.
    if (m_focusedOnce)
        return;
    m_focusedOnce = true;
    // After the window has laid itself out, so the focus is not taken back by it.
    QTimer::singleShot(0, this, [this] {
        (m_username->text().isEmpty() ? m_username : m_password)->editor()->setFocus(Qt::OtherFocusReason);
    });
}

void LoginScreen::refresh()
{
    const std::optional<QString>& notice = m_session->notice();
    m_notice->setVisible(notice.has_value());
    if (notice)
        m_notice->setMessage(*notice);

    m_username->setEnabled(!m_busy);
    m_password->setEnabled(!m_busy);
    m_code->setEnabled(!m_busy);
    m_codeRow->setVisible(m_showCode);

    m_messageBanner->setVisible(m_message.has_value());
    // Without a message the banner keeps its old text, but it is hidden above.
    if (m_message) {
        m_messageBanner->setMessage(*m_message);
        // The hint that asks for a code is no failure and gets the accent tone; a refused code
        // gets danger, as does a message that comes before the code row is shown.
        m_messageBanner->setTone(m_showCode && !m_codeRefused ? VeltrumTone::accent : VeltrumTone::danger);
    }
    m_signIn->setBusy(m_busy);
}

void LoginScreen::submit()
{
    if (m_busy)
        return;
    startDetached(signIn(), QStringLiteral("Signing in"));
}

QCoro::Task<> LoginScreen::signIn()
{
    // This clears the fields of the last attempt; its banner goes away at the next refresh(),
    // which the busy callback below runs.
    m_message.reset();
    m_codeRefused = false;
    // The server words a wrong code like a missing one: what was sent tells them apart.
    m_codeSent = m_showCode && !m_code->text().trimmed().isEmpty();
    ActionSteps steps;
    steps.busy = [this](bool busy) {
        m_busy = busy;
        refresh();
    };
    steps.show = [this](const ApiError& error) { showRefusal(error); };
    QCoro::Task<std::optional<Attempt<>>> signingIn =
        runAction(this, m_session->signIn(m_username->text(), m_password->text(), m_code->text()), std::move(steps));
    const std::optional<Attempt<>> signedIn = co_await std::move(signingIn);
    // The password is wiped after a success alone, so a refused attempt can be repeated without
    // typing it again.
    if (signedIn && signedIn->ok())
        m_password->setText({});
}

void LoginScreen::showRefusal(const ApiError& error)
{
    if (!error.isSecondFactorRequired()) {
        m_message = error.message();
        return;
    }
    // With the code row showing and "123456" sent, a request for a code means that this one was
    // refused. With the field left blank, m_codeSent is false and the hint below is shown again.
    if (m_codeSent) {
        m_message = tr(wrongCode);
        m_codeRefused = true;
        return;
    }
    // Read before the next line sets the flag: the focus moves to the code field when the row
    // first appears, not on later requests.
    const bool first = !m_showCode;
    m_showCode = true;
    m_message = tr(codeHint);
    // The row is still hidden at this point, because refresh() has yet to show it, so the focus is
    // set from the event loop.
    if (first)
        QTimer::singleShot(0, this, [this] { m_code->editor()->setFocus(Qt::OtherFocusReason); });
}
