/*
 * Keeps exactly one child view matched to the session's state. The constructor subscribes to the
 * session and then calls refresh() itself, so the first view does not wait for a notification;
 * later ones run the same function.
 */
#include "ui/root.h"

#include <QBoxLayout>

#include "kit/veltrum_layout.h"
#include "kit/veltrum_scaffold.h"
#include "state/session_controller.h"
#include "ui/login_screen.h"
#include "ui/shell.h"
#include "ui/signing_in_view.h"

Root::Root(AppContext context, QWidget* parent)
    : QWidget(parent)
    , m_context(context)
    , m_layout(VeltrumLayout::Column{}.attachTo(this))
{
    connect(context.session, &SessionController::changed, this, &Root::refresh);
    refresh();
}

void Root::refresh()
{
    SessionController* session = m_context.session;
    const View next = session->restoring() ? View::signingIn : session->signedIn() ? View::shell : View::login;
    // m_view starts as signingIn, so without m_built a session still restoring would match at once
    // and no view would ever be created.
    if (m_built && next == m_view)
        return;
    m_built = true;
    m_view = next;
    QWidget* view = nullptr;
    switch (next) {
    case View::signingIn:
        view = new VeltrumScaffold(nullptr, new SigningInView(session));
        break;
    case View::login:
        view = new LoginScreen(session);
        break;
    case View::shell:
        view = new Shell(m_context);
        break;
    }
    // The old view may be in the middle of handling the event that changed the session.
    if (m_current) {
        m_layout->removeWidget(m_current);
        m_current->hide();
        m_current->deleteLater();
    }
    m_current = view;
    m_layout->addWidget(view);
    // Emitted last, so receivers already find the shell through current().
    if (next == View::shell)
        emit shellShown(static_cast<Shell*>(view));
}
