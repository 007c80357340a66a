/*
 * Keeps the sidebar's status lines in step with the watcher and the session. A change in either
 * runs refresh, which rewrites everything from their current state instead of tracking what
 * changed. It stores the live flag in m_live, which the dot reads through a pointer when it
 * paints, and fills the labels that the text getters read back.
 */
#include "ui/footer.h"

#include <QPainter>

#include "kit/veltrum_label.h"
#include "kit/veltrum_layout.h"
#include "kit/veltrum_theme.h"
#include "state/permissions.h"
#include "state/session_controller.h"
#include "state/watch_controller.h"
#include "state/workspace.h"
#include "util/std_string.h"

namespace {
// An 8 px round dot in the success colour while live, else the warning colour.
class StatusDot : public QWidget {
public:
    explicit StatusDot(const bool* live)
        : m_live(live)
    {
        setFixedSize(8, 8);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const VeltrumPalette& p = VeltrumTheme::of(this);
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(*m_live ? p.success : p.warning);
        painter.drawEllipse(QRectF(rect()));
    }

private:
    // Borrowed, not copied: the flag must stay in place as long as the dot can paint, and whoever
    // changes it must also ask the dot to repaint.
    const bool* m_live;
};
}  // namespace

using namespace VeltrumLayout;

Footer::Footer(Workspace* workspace, SessionController* session, QWidget* parent)
    : QWidget(parent)
    , m_watcher(workspace ? workspace->watcher() : nullptr)
    , m_session(session)
{
    m_dot = new StatusDot(&m_live);
    m_status = new VeltrumLabel({}, VeltrumTextRole::caption);
    m_username = new VeltrumLabel({}, VeltrumTextRole::body);
    m_username->setWeight(QFont::DemiBold);
    m_roles = new VeltrumLabel({}, VeltrumTextRole::caption);
    Column{
        Margins{10, 11, 10, 10},  // 10 px padding, plus the 1 px separator along the top
        Spacing{4},
        Row{Spacing{6}, Align{m_dot, Qt::AlignVCenter}, Grow{m_status}},
        m_username,
        m_roles,
    }
        .attachTo(this);

    if (m_watcher)
        connect(m_watcher, &WatchController::changed, this, &Footer::refresh);
    connect(session, &SessionController::changed, this, &Footer::refresh);
    refresh();
}

void Footer::refresh()
{
    // Without a workspace, or once its watcher is gone, the stream counts as stopped and the dot
    // takes the warning colour.
    const WatchStatus status = m_watcher ? m_watcher->status() : WatchStatus::stopped;
    m_live = status == WatchStatus::live;
    m_status->setText(watchStatusText(status));
    // Needed because writing m_live does not by itself make the dot paint again.
    m_dot->update();
    std::optional<console::User> user;
    if (m_session)
        user = m_session->user();
    // With nobody signed in both labels are emptied, so the previous user's name and roles do not
    // linger.
    m_username->setText(user ? qstr(user->username()) : QString());
    m_roles->setText(user ? rolesFooterText(*user) : QString());
}

QString Footer::statusText() const
{
    return m_status->text();
}

bool Footer::showsLive() const
{
    return m_live;
}

QString Footer::usernameText() const
{
    return m_username->text();
}

QString Footer::rolesText() const
{
    return m_roles->text();
}

void Footer::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // The row at y = 0 is free of children thanks to the 11 px top margin.
    painter.fillRect(QRect(0, 0, width(), 1), VeltrumTheme::of(this).separator);
}
