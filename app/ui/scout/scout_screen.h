#pragma once

#include <QPointer>
#include <QStringList>
#include <QWidget>

class AppCommands;
class ChannelsStore;
class Navigation;
class QVBoxLayout;
class RefreshButton;
class ScoutStore;
class SourcesStore;
class VeltrumBadge;
class VeltrumBanner;
class VeltrumNavBar;
class VeltrumSegmented;

// The tabs of the scout section, in their order.
enum class ScoutTab { newRun, results, history, catalog };

// Scouting for schedule sources: a new run over ticked channels (handed over by the
// channel screens), the results of the run in focus, the history of runs and the feed
// catalogue, one tab at a time. Says so plainly when the server has no scout service.
// Binds Refresh while it lives. Its parts carry object names: navBar, refresh, tabs,
// running (the badge), unavailable, error and readOnly.
class ScoutScreen : public QWidget {
    Q_OBJECT
public:
    ScoutScreen(ScoutStore* store, ChannelsStore* channels, SourcesStore* sources, Navigation* navigation,
                AppCommands* commands, bool canChange, QWidget* parent = nullptr);

    ScoutTab tab() const { return m_tab; }
    void setTab(ScoutTab tab);
    QStringList ticked() const { return m_ticked; }
    // The widget of the current tab (a NewRunTab, ResultsTab, HistoryTab or CatalogTab).
    QWidget* tabWidget() const { return m_tabWidget; }
    template <class Tab>
    Tab* tabAs() const
    {
        return qobject_cast<Tab*>(m_tabWidget);
    }

private:
    void refresh();
    void reload(bool quiet);

    QPointer<ScoutStore> m_store;
    QPointer<ChannelsStore> m_channels;
    QPointer<SourcesStore> m_sources;
    QPointer<Navigation> m_navigation;
    QPointer<AppCommands> m_commands;
    bool m_canChange;
    ScoutTab m_tab = ScoutTab::newRun;
    QStringList m_ticked;

    VeltrumNavBar* m_navBar;
    RefreshButton* m_refresh;
    VeltrumSegmented* m_tabs;
    VeltrumBadge* m_running;
    VeltrumBanner* m_unavailable;
    QWidget* m_unavailableBox;
    VeltrumBanner* m_error;
    QWidget* m_errorBox;
    QVBoxLayout* m_tabLayout;
    QWidget* m_tabWidget = nullptr;
    QWidget* m_readOnly = nullptr;
};
