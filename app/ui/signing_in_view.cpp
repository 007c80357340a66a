#include "ui/signing_in_view.h"

#include <QVBoxLayout>

#include "kit/veltrum_button.h"
#include "kit/veltrum_empty.h"
#include "state/session_controller.h"

SigningInView::SigningInView(SessionController* session, QWidget* parent)
    : QWidget(parent)
    , m_session(session)
    , m_status(new VeltrumEmpty(tr("Signing in…"), true))
    , m_signInAgain(new VeltrumButton(tr("Sign in with another account"), [session] { session->stopRestoring(); }))
{
    auto layout = new QVBoxLayout(this);
    layout->addWidget(m_status, 1);
    layout->addWidget(m_signInAgain, 0, Qt::AlignHCenter);
    layout->addStretch(1);
    connect(session, &SessionController::changed, this, &SigningInView::refresh);
    refresh();
}

void SigningInView::refresh()
{
    const std::optional<QString>& problem = m_session->restoreProblem();
    m_status->setMessage(problem ? tr("%1 Trying again…").arg(*problem) : tr("Signing in…"));
    m_signInAgain->setVisible(problem.has_value());
}
