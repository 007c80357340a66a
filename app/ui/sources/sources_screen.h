#pragma once

#include <QPointer>
#include <QWidget>

#include "ui/app_context.h"

class ChannelListPane;
class ChannelsStore;
class QStackedLayout;
class SourcesStore;
class VeltrumEmpty;
class VeltrumNavBar;

namespace sources {
class ChannelSources;
}

// Where a channel's schedule comes from: the channel list at the left, and for the chosen
// channel its sources and the proposals scouting found, with the actions on them. Binds
// Refresh while it lives. Its parts carry object names: navBar, channelPane, and
// channelSources (the pane of the chosen channel, while a known channel is chosen).
class SourcesScreen : public QWidget {
    Q_OBJECT
public:
    explicit SourcesScreen(AppContext context, QWidget* parent = nullptr);

    // What picking a channel in the list does.
    void pick(const QString& channelId);

private:
    void enter();
    void refresh();
    bool canChange() const;

    AppContext m_context;
    QPointer<SourcesStore> m_store;
    QPointer<ChannelsStore> m_channels;
    VeltrumNavBar* m_navBar;
    ChannelListPane* m_list;
    QStackedLayout* m_sides;
    VeltrumEmpty* m_noChannel;
    sources::ChannelSources* m_pane = nullptr;
};
