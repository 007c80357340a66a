/*
 * Shows the progress of restoring the session and offers a way out of it. refresh() reads the
 * session's restore problem, at construction and on each changed signal, and derives both the
 * message and the button from it.
 */
#include "ui/signing_in_view.h"

#include "kit/veltrum_button.h"
#include "kit/veltrum_empty.h"
#include "kit/veltrum_layout.h"
#include "state/session_controller.h"

using namespace VeltrumLayout;

SigningInView::SigningInView(SessionController* session, QWidget* parent)
    : QWidget(parent)
    , m_session(session)
    , m_status(new VeltrumEmpty(tr("Signing in…"), true))
    , m_signInAgain(new VeltrumButton(tr("Sign in with another account"), [session] { session->stopRestoring(); }))
{
    // 9 px margins and 6 px spacing: what the style gives a widget's own layout.
    Column{Margins{9}, Spacing{6}, Grow{m_status}, Align{m_signInAgain, Qt::AlignHCenter}, Stretch{}}.attachTo(this);
    connect(session, &SessionController::changed, this, &SigningInView::refresh);
    refresh();
}

// With no problem the button is hidden, so a normal restore shows just the message.
void SigningInView::refresh()
{
    const std::optional<QString>& problem = m_session->restoreProblem();
    m_status->setMessage(problem ? tr("%1 Trying again…").arg(*problem) : tr("Signing in…"));
    m_signInAgain->setVisible(problem.has_value());
}
