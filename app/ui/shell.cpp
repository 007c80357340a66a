/*
 * Builds the frame around the screens and keeps it in step with the session, the navigation and
 * the stores. A click in the sidebar just asks Navigation to go to a section; its changed signal
 * then runs refresh(), which redraws the items and badges, the selection and the sidebar's
 * visibility, and swaps the screen if the section differs from m_shown. When WorkspaceScope
 * reports a change, the store connections are renewed before refresh() reads the stores.
 */
#include "ui/shell.h"

#include <QBoxLayout>
#include <QApplication>
#include <QTimer>

#include "kit/veltrum_empty.h"
#include "kit/veltrum_layout.h"
#include "kit/veltrum_nav_bar.h"
#include "kit/veltrum_overlay.h"
#include "kit/veltrum_scaffold.h"
#include "kit/veltrum_sidebar.h"
#include "kit/veltrum_split_view.h"
#include "state/channels_store.h"
#include "state/navigation.h"
#include "state/review_store.h"
#include "state/session_controller.h"
#include "state/workspace.h"
#include "state/workspace_scope.h"
#include "ui/detached_task.h"
#include "ui/footer.h"
#include "ui/screen_registry.h"
#include "ui/section_info.h"

using namespace VeltrumLayout;

Shell::Shell(AppContext context, QWidget* parent)
    : QWidget(parent)
    , m_context(context)
{
    // Without a workspace the constructor returns early, leaving the child pointers null and no
    // signal connected.
    Workspace* workspace = context.session->workspace();
    // Signing out leaves the shell for a moment without a workspace: show nothing.
    if (!workspace) {
        Column{}.attachTo(this);
        return;
    }

    m_sidebar = new VeltrumSidebar;
    m_sidebar->setObjectName(u"sidebar"_qs);
    m_sidebar->setOnSelect([this](const QString& id) {
        for (const SectionInfo& info : sectionInfos())
            if (info.id == id)
                m_context.navigation->go(info.section);  // the selected channel stays
    });
    m_footer = new Footer(workspace, context.session);
    m_footer->setObjectName(u"footer"_qs);
    m_sidebar->setFooter(m_footer);

    m_contentHolder = new QWidget;
    m_contentLayout = Column{}.attachTo(m_contentHolder);
    m_split = new VeltrumSplitView(m_sidebar, m_contentHolder, 200);
    m_split->setObjectName(u"split"_qs);
    Column{m_split}.attachTo(this);

    connect(context.session, &SessionController::changed, this, &Shell::refresh);
    connect(context.navigation, &Navigation::changed, this, &Shell::refresh);
    connect(context.stores, &WorkspaceScope::changed, this, [this] {
        watchStores();
        refresh();
    });
    // Connected before the loads below start, so a changed signal from them reaches refresh() and
    // fills in the badges.
    watchStores();
    refresh();
    // The badges count these lists: they load now, whether or not the change stream comes
    // up to load them.
    if (!m_context.stores->channels()->loaded() && !m_context.stores->channels()->loading())
        startDetached(m_context.stores->channels()->reload(), QStringLiteral("loading the channels"));
    if (!m_context.stores->review()->loaded() && !m_context.stores->review()->loading())
        startDetached(m_context.stores->review()->reload(), QStringLiteral("loading the revisions"));
}

// Drops the old connections first: otherwise a second call with the same store would connect it
// twice and run refresh() twice per change.
void Shell::watchStores()
{
    for (const auto& c : m_storeConnections)
        disconnect(c);
    m_storeConnections = {
        connect(m_context.stores->channels(), &BaseStore::changed, this, &Shell::refresh),
        connect(m_context.stores->review(), &BaseStore::changed, this, &Shell::refresh),
    };
}

void Shell::refresh()
{
    if (!m_sidebar || !m_context.session->workspace())
        return;
    // The badges count the stores' full lists, not what a screen filters.
    const ChannelsStore* channels = m_context.stores->channels();
    const ReviewStore* review = m_context.stores->review();
    QList<VeltrumSidebarItem> items;
    m_badges.clear();
    for (const SectionInfo& info : sectionInfos()) {
        QString badge;
        if (info.section == Section::channels && channels->loaded())
            badge = QString::number(channels->channels().size());
        // Zero is treated differently here: a loaded list of 0 channels shows "0", while 0
        // revisions show no badge.
        if (info.section == Section::review && review->loaded() && !review->revisions().isEmpty())
            badge = QString::number(review->revisions().size());
        m_badges << badge;
        items.append({info.id, info.label, info.icon, badge});
    }
    m_sidebar->setItems(items);
    const Section section = m_context.navigation->section();
    m_sidebar->setSelectedId(sectionInfo(section).id);
    m_split->setShowSidebar(m_context.navigation->sidebarVisible());

    // m_shown starts empty, which differs from any section, so the first refresh() builds a
    // screen. Later calls for the same section, such as after a store change, keep the screen and
    // what it holds.
    if (m_shown != section) {
        m_shown = section;
        QWidget* next = makeScreen(section);
        if (m_screen) {
            m_contentLayout->removeWidget(m_screen);
            m_screen->hide();
            // Freed from the event loop, since code of the old screen may still be on the call
            // stack.
            m_screen->deleteLater();
        }
        m_screen = next;
        m_contentLayout->addWidget(m_screen);
        // The keyboard starts in the new screen, once it is laid out.
        QTimer::singleShot(0, m_screen, [this, screen = m_screen] { focusFirstIn(screen); });
        emit sectionShown(section);
    }
}

// Called from a zero timer bound to the screen, so it does not fire for one already deleted. A
// screen swapped out but not yet deleted is hidden, and so has no visible stop to focus.
void Shell::focusFirstIn(QWidget* screen)
{
    // Not from under a sheet, and not away from the sidebar, where arrows step through
    // the sections.
    QWidget* focused = QApplication::focusWidget();
    if (!VeltrumOverlay::openIn(window()).isEmpty() || (focused && m_sidebar->isAncestorOf(focused))
        || (focused && screen->isAncestorOf(focused)))
        return;
    // The focus chain is a ring through the whole window: the walk ends when it comes back to the
    // screen, and widgets outside the screen are passed over.
    for (QWidget* w = screen->nextInFocusChain(); w && w != screen; w = w->nextInFocusChain()) {
        if (screen->isAncestorOf(w) && w->isVisible() && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus)) {
            w->setFocus(Qt::TabFocusReason);
            return;
        }
    }
}

QWidget* Shell::makeScreen(Section section)
{
    if (const ScreenFactory factory = screenFactory(section))
        return factory(m_context);
    const QString label = sectionInfo(section).label;
    return new VeltrumScaffold(new VeltrumNavBar(label),
                               new VeltrumEmpty(tr("%1 is not available in this version yet.").arg(label)));
}
