#pragma once

#include <memory>

#include <QPointer>
#include <QStringList>
#include <QWidget>

#include "state/channels_store.h"
#include "state/clock.h"

class AppCommands;
class Navigation;
class BannerBox;
class QBoxLayout;
class RefreshButton;
class VeltrumLabel;
class VeltrumNavBar;
class VeltrumSearchField;
class VeltrumSegmented;
class VeltrumSplitPane;
class VeltrumTable;

namespace channels {
class Detail;
class Multi;
}  // namespace channels

// The console's home: every channel with its guide health, quick filters and a search
// that live in the store, and a side pane for the selection (one channel's detail, a
// count of several, or a hint). Binds Find (focus the search) and Refresh while it lives.
// Its parts carry object names: navBar, search, refresh, filter, noSourceCaption, error
// (the banner box), table, split, and side (the pane showing now).
class ChannelsScreen : public QWidget {
    Q_OBJECT
public:
    ChannelsScreen(ChannelsStore* store, Navigation* navigation, AppCommands* commands, bool canChange,
                   Clock clock = systemClock(), QWidget* parent = nullptr);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // What the side pane shows.
    enum class Side { empty, detail, multi };

    channels::Detail* detail() const;
    channels::Multi* multi() const;
    void refresh();
    void refreshTable(std::shared_ptr<const ChannelsStore::Snapshot> snapshot, QList<qsizetype> positions);
    void refreshSide();
    void select(QStringList keys);
    void reload();
    void setSide(Side side, QWidget* widget);

    QPointer<ChannelsStore> m_store;
    Navigation* m_navigation;
    QPointer<AppCommands> m_commands;
    bool m_canChange;
    Clock m_clock;
    QStringList m_selected;

    VeltrumNavBar* m_navBar = nullptr;
    VeltrumSearchField* m_search = nullptr;
    RefreshButton* m_refresh = nullptr;
    VeltrumSegmented* m_filter = nullptr;
    VeltrumLabel* m_noSource = nullptr;
    BannerBox* m_error = nullptr;
    VeltrumTable* m_table = nullptr;
    VeltrumSplitPane* m_split = nullptr;
    QBoxLayout* m_sideLayout = nullptr;
    QWidget* m_sideWidget = nullptr;
    Side m_side = Side::empty;
    QString m_detailId;
    // What the table shows, to lay it out again only when that changes.
    std::shared_ptr<const ChannelsStore::Snapshot> m_shownSnapshot;
    QList<qsizetype> m_shownPositions;
    qint64 m_shownMinute = -1;
};
