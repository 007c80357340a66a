#pragma once

#include <functional>
#include <optional>

#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <qcoro/qcorotask.h>

class ChannelsStore;
class ScoutStore;
class VeltrumBanner;
class VeltrumButton;
class VeltrumLabel;
class VeltrumSegmented;
class VeltrumSwitch;
class VeltrumTable;
class VeltrumTextField;

// Which channels a new run scouts.
enum class ScoutScope { selected, noSource };

// A new scout run: every channel in a table to tick, and beside it what to scout (the
// ticked channels or every channel without an approved source), whether to search the
// web too, the coverage a source should reach, and "Start scout". The ticks belong to
// the screen, so they outlive the tab.
// Its parts carry object names: table, scope, scopeCaption, web, webCaption, hours, startError, running and start.
class NewRunTab : public QWidget {
    Q_OBJECT
public:
    NewRunTab(ScoutStore* store, ChannelsStore* channels, QStringList ticked, std::function<void(QStringList)> onTicked,
              bool canChange, std::function<void()> onStarted, QWidget* parent = nullptr);

    ScoutScope scope() const { return m_scope; }
    QStringList ticked() const { return m_ticked; }
    // Starts a run as "Start scout" does.
    void start();

private:
    void refresh();
    void refreshTable();
    QCoro::Task<> startRun();

    QPointer<ScoutStore> m_store;
    QPointer<ChannelsStore> m_channels;
    QStringList m_ticked;
    std::function<void(QStringList)> m_onTicked;
    bool m_canChange;
    std::function<void()> m_onStarted;
    ScoutScope m_scope;
    bool m_useWeb = false;
    bool m_starting = false;
    std::optional<QString> m_errorText;
    const void* m_shownChannels = nullptr;

    VeltrumTable* m_table;
    VeltrumSegmented* m_scopeControl;
    VeltrumLabel* m_scopeCaption;
    VeltrumSwitch* m_web;
    VeltrumLabel* m_webCaption;
    VeltrumTextField* m_hours;
    VeltrumBanner* m_error;
    VeltrumBanner* m_running;
    VeltrumButton* m_start = nullptr;
};
