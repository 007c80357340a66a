#pragma once

#include <optional>

#include <QDateTime>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include "api/wire/schedule.h"
#include "ui/app_context.h"

class AppCommands;
class ChannelListPane;
class ChannelsStore;
class ColorTag;
class QStackedLayout;
class ScheduleStore;
class TimelineGrid;
class BannerBox;
class VeltrumBanner;
class VeltrumButton;
class VeltrumEmpty;
class VeltrumLabel;
class VeltrumNavBar;
class VeltrumSegmented;

// One channel's schedule for a Manila day or week as a calendar grid, with the channel
// list at the left. People who may change the guide click a block to edit it or empty
// space to create a programme there; everyone else can open a block to read it. Its parts
// carry object names: navBar, view, previous, today, next, new (only for those who may
// change the guide), channelPane, count, conflict and error (banner boxes), and grid (once
// the store has loaded a channel).
class TimelineScreen : public QWidget {
    Q_OBJECT
public:
    explicit TimelineScreen(AppContext context, QWidget* parent = nullptr);

    const QList<ColorTag*>& legend() const { return m_legend; }
    VeltrumEmpty* emptyState() const;
    QString focusId() const { return m_focusId; }

    // The screen's actions, as the buttons, the grid and the commands run them.
    void pick(const QString& channelId);
    void newProgramme();
    void openEvent(const epg::Event& event);
    void createAt(const QDateTime& start);

private:
    void enter();
    void refresh();
    void refreshActions();
    void refreshLegendColours();
    bool canChange() const;

    AppContext m_context;
    // The registry outlives the screen in the window, but not necessarily in teardown order.
    QPointer<AppCommands> m_commands;
    QPointer<ScheduleStore> m_store;
    QPointer<ChannelsStore> m_channels;
    VeltrumNavBar* m_navBar;
    VeltrumSegmented* m_view = nullptr;
    VeltrumButton* m_previous = nullptr;
    VeltrumButton* m_today = nullptr;
    VeltrumButton* m_next = nullptr;
    VeltrumButton* m_new = nullptr;
    std::optional<bool> m_actionsFor;  // the right to change the guide the actions were made for
    ChannelListPane* m_pane;
    QStackedLayout* m_sides;
    VeltrumEmpty* m_noChannel;
    QWidget* m_schedule;
    QList<ColorTag*> m_legend;
    VeltrumLabel* m_count;
    BannerBox* m_conflictBanner;
    BannerBox* m_errorBanner;
    QStackedLayout* m_content;
    VeltrumEmpty* m_loading;
    TimelineGrid* m_grid = nullptr;
    // What the grid was made for; a new channel, view or window start makes a new grid.
    QString m_gridChannel;
    int m_gridDays = 0;
    QDateTime m_gridFrom;
    QString m_focusId;
};
