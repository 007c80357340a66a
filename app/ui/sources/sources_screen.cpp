/*
 * Shows one channel at a time, taking the chosen id from the navigation object instead of keeping
 * its own copy. refresh brings the title, the list selection and the right-hand page in line with
 * that id, and runs on changes of the navigation or the channel store. Loading is separate: enter,
 * pick and the Refresh command start the source store's tasks, while refresh starts none. Both
 * stores are held as QPointers and tested before use, so the screen also works without them.
 */
#include "ui/sources/sources_screen.h"

#include <QHBoxLayout>
#include <QStackedLayout>
#include <QTimer>
#include <QVBoxLayout>

#include "kit/veltrum_empty.h"
#include "kit/veltrum_icon.h"
#include "kit/veltrum_nav_bar.h"
#include "kit/veltrum_scaffold.h"
#include "kit/veltrum_theme.h"
#include "state/app_commands.h"
#include "state/channels_store.h"
#include "state/navigation.h"
#include "state/permissions.h"
#include "state/session_controller.h"
#include "state/sources_store.h"
#include "state/workspace_scope.h"
#include "ui/detached_task.h"
#include "ui/screen_registry.h"
#include "ui/sources/channel_sources.h"
#include "ui/widgets/channel_list_pane.h"
#include "util/labels.h"
#include "util/std_string.h"

namespace {
const ScreenRegistration registration(Section::sources,
                                      [](const AppContext& context) -> QWidget* { return new SourcesScreen(context); });

constexpr int kPaneWidth = 250;
}  // namespace

SourcesScreen::SourcesScreen(AppContext context, QWidget* parent)
    : QWidget(parent)
    , m_context(context)
    , m_store(context.stores->sources())
    , m_channels(context.stores->channels())
    , m_navBar(new VeltrumNavBar(tr("Sources")))
{
    m_navBar->setObjectName(u"navBar"_qs);
    m_list = new ChannelListPane(m_channels, kPaneWidth);
    m_list->setObjectName(u"channelPane"_qs);
    m_list->setOnPick([this](const QString& id) { pick(id); });
    m_list->setSubtitle([](const epg::ChannelHealth& c) { return labels::sourceStateLabel(c.source_state()); });
    m_list->setTrailing([](const epg::ChannelHealth& c) -> QWidget* {
        if (!ChannelsStore::isNoSource(c))
            return nullptr;
        auto icon = new VeltrumIcon(VeltrumIconRole::warning, 13, VeltrumTheme::of().warning);
        icon->setToolTip(tr("No source"));
        return icon;
    });

    // The placeholder stays in the stack for the life of the screen; refresh switches between it
    // and at most one channel pane.
    m_noChannel = new VeltrumEmpty(tr("Choose a channel to see where its schedule comes from"));
    auto sidesBox = new QWidget;
    m_sides = new QStackedLayout(sidesBox);
    m_sides->addWidget(m_noChannel);

    auto body = new QWidget;
    auto row = new QHBoxLayout(body);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addWidget(m_list);
    row->addWidget(sidesBox, 1);

    auto layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new VeltrumScaffold(m_navBar, body));

    // Without a channel store refresh finds no channel, so the placeholder stays up.
    if (m_channels)
        connect(m_channels, &BaseStore::changed, this, &SourcesScreen::refresh);
    connect(m_context.navigation, &Navigation::changed, this, &SourcesScreen::refresh);
    m_context.commands->bind(Cmd::refresh, this, [this] {
        if (m_store)
            startDetached(m_store->reload(), QStringLiteral("reloading the sources"));
    });

    refresh();
    // After the first frame, so the screen shows before its first load starts.
    QTimer::singleShot(0, this, &SourcesScreen::enter);
}

// Without a session the answer is no. refresh asks when it builds a pane and passes the answer in.
bool SourcesScreen::canChange() const
{
    return m_context.session && m_context.session->permissions().canChange();
}

// The first load, for a channel already chosen when the screen opens. If the store is already on
// that channel it is reloaded with its own loaded() state as the argument; otherwise it is moved
// to the channel.
void SourcesScreen::enter()
{
    const QString id = m_context.navigation->channelId();
    if (id.isEmpty() || !m_store)
        return;
    if (id != m_store->channelId())
        startDetached(m_store->setChannel(id), QStringLiteral("loading the sources"));
    else
        startDetached(m_store->reload(m_store->loaded()), QStringLiteral("loading the sources"));
}

// Moves the navigation and the store, but leaves the pane alone: refresh builds that from the
// navigation's id.
void SourcesScreen::pick(const QString& channelId)
{
    m_context.navigation->go(Section::sources, channelId);
    if (m_store)
        startDetached(m_store->setChannel(channelId), QStringLiteral("loading the sources"));
}

// Can run any number of times: the title and selection are set anew, but the pane is rebuilt only
// when the channel id differs, so an update of the channel store does not throw away what the pane
// is showing.
void SourcesScreen::refresh()
{
    const QString id = m_context.navigation->channelId();
    m_list->setSelectedId(id);
    const std::optional<epg::ChannelHealth> channel = m_channels ? m_channels->byId(id) : std::nullopt;
    if (!channel) {
        m_navBar->setTitle(tr("Sources"));
        m_navBar->setSubtitle(tr("Choose a channel"));
        m_sides->setCurrentWidget(m_noChannel);
        if (m_pane) {
            // It lives on until deleteLater, but is no longer the chosen channel's pane.
            m_pane->setObjectName(QString());
            // removeWidget only takes the pane out of the layout. The deletion waits for the event
            // loop, so any code of the pane still on the stack can finish.
            m_sides->removeWidget(m_pane);
            m_pane->deleteLater();
            m_pane = nullptr;
        }
        return;
    }
    const QString name = qstr(channel->name());
    // A channel without a name is shown by its id.
    m_navBar->setTitle(tr("Sources: %1").arg(name.isEmpty() ? id : name));
    m_navBar->setSubtitle(labels::sourceStateLabel(channel->source_state()));
    if (!m_pane || m_pane->channelId() != id) {
        if (m_pane) {
            // It lives on until deleteLater, but is no longer the chosen channel's pane.
            m_pane->setObjectName(QString());
            m_sides->removeWidget(m_pane);
            m_pane->deleteLater();
        }
        m_pane = new sources::ChannelSources(*channel, canChange(), m_store, m_channels, m_context.navigation);
        m_pane->setObjectName(u"channelSources"_qs);
        m_sides->addWidget(m_pane);
    }
    // Adding a page to a stack that already has one does not bring it forward, so a new pane shows
    // only after this.
    m_sides->setCurrentWidget(m_pane);
}
