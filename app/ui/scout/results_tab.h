#pragma once

#include <optional>

#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include "api/wire/scout.h"

class CandidatesPanel;
class ChannelsStore;
class ConfirmBar;
class Navigation;
class QStackedLayout;
class QVBoxLayout;
class RunProgressBar;
class ScoutStore;
class SourcesStore;
class VeltrumBadge;
class VeltrumBanner;
class VeltrumButton;
class VeltrumEmpty;
class VeltrumLabel;
class VeltrumTable;

// The run in focus: its state, progress and who started it, a way to stop it while it
// runs, its result per channel, and beside them the candidates found for the chosen
// channel. Follows the store, so a running run moves on by itself.
// Its parts carry object names: noRun, state, counts, cancel, progress, caption, runError, confirm, notice and table.
class ResultsTab : public QWidget {
    Q_OBJECT
public:
    ResultsTab(ScoutStore* store, ChannelsStore* channels, SourcesStore* sources, Navigation* navigation,
               bool canChange, QWidget* parent = nullptr);

    // The candidates of the chosen channel, else null.
    CandidatesPanel* candidates() const;
    QWidget* sideWidget() const { return m_side; }

private:
    void refresh();
    void refreshSide(const epg::ScoutRun& run);
    void setSide(QWidget* widget);
    QString channelName(const QString& channelId) const;
    QCoro::Task<> cancelRun();

    QPointer<ScoutStore> m_store;
    QPointer<ChannelsStore> m_channels;
    QPointer<SourcesStore> m_sources;
    QPointer<Navigation> m_navigation;
    bool m_canChange;
    QStringList m_selected;
    bool m_confirming = false;
    bool m_cancelling = false;
    std::optional<QString> m_noticeText;

    QStackedLayout* m_stack;
    VeltrumEmpty* m_noRun;
    QWidget* m_content;
    VeltrumBadge* m_state;
    VeltrumLabel* m_counts;
    VeltrumButton* m_cancel = nullptr;
    RunProgressBar* m_progress;
    VeltrumLabel* m_caption;
    VeltrumBanner* m_runError;
    ConfirmBar* m_confirm;
    VeltrumBanner* m_notice;
    VeltrumTable* m_table;
    QVBoxLayout* m_sideLayout;
    QWidget* m_side = nullptr;
};
