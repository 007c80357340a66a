#pragma once

#include <optional>

#include <QList>
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include "api/wire/revisions.h"
#include "state/clock.h"

class AppCommands;
class ChannelsStore;
class ConfirmBar;
class DiffView;
class FilterBar;
class Navigation;
class QBoxLayout;
class RefreshButton;
class RejectRow;
class ReviewStore;
class VeltrumBanner;
class VeltrumButton;
class VeltrumEmpty;
class VeltrumLabel;
class VeltrumNavBar;
class VeltrumSplitPane;
class VeltrumTable;

// The revisions waiting for a decision, newest first, with the selected one's diff beside
// them; one or many are accepted (asking first when one failed a check) or rejected with
// a reason. A channel handed over by the channel detail narrows the queue to it once per
// visit. Binds Refresh while it lives. Its parts carry object names: navBar, accept and
// reject (only for those who may change the guide), refresh, filterBar, filterLabel,
// showAll, error, result, confirm, rejectRow, table, split, readOnly, and detail (the
// diff view or the empty-state text beside the table).
class ReviewScreen : public QWidget {
    Q_OBJECT
public:
    ReviewScreen(ReviewStore* store, ChannelsStore* channels, Navigation* navigation, AppCommands* commands,
                 bool canChange, Clock clock = systemClock(), QWidget* parent = nullptr);

    // The chosen revisions in store order: every listed one whose id is selected.
    QList<epg::Revision> chosen() const;
    QStringList selected() const { return m_selected; }
    const std::optional<QString>& channelFilter() const { return m_filter; }
    bool busy() const { return m_busy; }

    void accept();
    void openRejectRow();
    void closeQuestions();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    // The diff of the one chosen revision, else null.
    DiffView* diffView() const;
    // The empty-state text beside the table when no single revision is chosen.
    VeltrumEmpty* detailEmpty() const;
    void refresh();
    void refreshTable();
    void refreshDetail();
    void select(QStringList keys);
    void setFilter(std::optional<QString> channelId);
    void takeHandOver();
    void reload();
    QString channelName(const QString& channelId) const;
    QList<epg::Revision> shown() const;
    QCoro::Task<> decide(bool accepting, QString reason);
    void setDetail(QWidget* widget);

    QPointer<ReviewStore> m_store;
    QPointer<ChannelsStore> m_channels;
    QPointer<Navigation> m_navigation;
    QPointer<AppCommands> m_commands;
    bool m_canChange;
    Clock m_clock;

    QStringList m_selected;
    std::optional<QString> m_filter;
    enum class Question { none, accept, reject };
    Question m_question = Question::none;
    bool m_busy = false;
    bool m_accepting = false;
    std::optional<QString> m_resultText;
    bool m_resultFailed = false;
    // What the table shows, to lay it out again only when that changes.
    QList<epg::Revision> m_shownRevisions;
    std::optional<QString> m_shownFilter;
    const void* m_shownChannels = nullptr;
    bool m_tableBuilt = false;

    VeltrumNavBar* m_navBar = nullptr;
    VeltrumButton* m_accept = nullptr;
    VeltrumButton* m_reject = nullptr;
    RefreshButton* m_refresh = nullptr;
    FilterBar* m_filterBar = nullptr;
    VeltrumLabel* m_filterLabel = nullptr;
    VeltrumButton* m_showAll = nullptr;
    VeltrumBanner* m_error = nullptr;
    QWidget* m_errorBox = nullptr;
    VeltrumBanner* m_result = nullptr;
    QWidget* m_resultBox = nullptr;
    ConfirmBar* m_confirm = nullptr;
    QWidget* m_confirmBox = nullptr;
    RejectRow* m_rejectRow = nullptr;
    VeltrumTable* m_table = nullptr;
    VeltrumSplitPane* m_split = nullptr;
    QBoxLayout* m_detailLayout = nullptr;
    QWidget* m_detail = nullptr;
    QWidget* m_readOnly = nullptr;
};
