/*
 * Builds a header, a results table and a side pane once, then rewrites them in refresh() from the
 * store's run in focus and a few member flags. Store changes, a row selection, the stop question
 * and notices from the side pane end up in refresh(), so a handler sets its member first and calls
 * it afterwards. refresh() passes the run on to refreshSide(), which keeps, updates or replaces
 * the side widget. cancelRun() reports its busy state along the same path.
 */
#include "ui/scout/results_tab.h"

#include <QHBoxLayout>
#include <QStackedLayout>
#include <QVBoxLayout>

#include "kit/veltrum_badge.h"
#include "kit/veltrum_banner.h"
#include "kit/veltrum_button.h"
#include "kit/veltrum_empty.h"
#include "kit/veltrum_label.h"
#include "kit/veltrum_split_pane.h"
#include "kit/veltrum_table.h"
#include "state/channels_store.h"
#include "state/navigation.h"
#include "state/sources_store.h"
#include "state/scout_store.h"
#include "ui/detached_task.h"
#include "ui/run_action.h"
#include "ui/scout/candidates_panel.h"
#include "ui/scout/edge_panel.h"
#include "ui/scout/run_progress_bar.h"
#include "ui/scout/scout_texts.h"
#include "ui/widgets/confirm_bar.h"
#include "ui/widgets/coverage_text.h"
#include "util/labels.h"
#include "util/std_string.h"

namespace {
using Result = epg::ScoutChannelResult;
using Column = VeltrumColumn<Result>;

// An empty value and the word "none" both count as nothing found. The "Found by" cell takes its
// text and its tone from this one test, so the two agree.
bool foundSomething(const Result& r)
{
    return !r.found_by().empty() && r.found_by() != "none";
}

// The cells and sort keys run after this function has returned, so they capture by value. The
// QPointer turns null if the store goes away before they do.
QList<Column> resultColumns(std::function<QString(const QString&)> name, QPointer<ScoutStore> store)
{
    const auto channelOf = [](const Result& r) { return qstr(r.channel_id()); };
    Column channel;
    channel.id = QStringLiteral("channel");
    channel.title = ResultsTab::tr("Channel");
    channel.cell = [=](const Result& r, const VeltrumPalette&) { return VeltrumCell{name(channelOf(r))}; };
    channel.sortKey = [=](const Result& r) { return QVariant(name(channelOf(r))); };
    channel.flex = 3;

    // Takes the first entry of candidatesOf() as the best, so the column depends on the order the
    // store keeps. A store that is gone reads as no candidate.
    const auto best = [=](const Result& r) -> std::optional<epg::Proposal> {
        const QList<epg::Proposal> candidates = store ? store->candidatesOf(channelOf(r)) : QList<epg::Proposal>{};
        return candidates.isEmpty() ? std::nullopt : std::optional(candidates.first());
    };
    Column bestColumn;
    bestColumn.id = QStringLiteral("best");
    bestColumn.title = ResultsTab::tr("Best candidate");
    bestColumn.cell = [=](const Result& r, const VeltrumPalette&) {
        const auto proposal = best(r);
        return VeltrumCell{proposal ? scout::candidateName(*proposal) : QStringLiteral("-")};
    };
    // "~" sorts after every site, so rows without a candidate come last going up.
    bestColumn.sortKey = [=](const Result& r) {
        const auto proposal = best(r);
        return QVariant(proposal ? qstr(proposal->source().site()) : QStringLiteral("~"));
    };
    bestColumn.flex = 3;

    Column hours;
    hours.id = QStringLiteral("hours");
    hours.title = ResultsTab::tr("Hours 48 h");
    hours.cell = [](const Result& r, const VeltrumPalette& p) { return coverageCell(r.best_hours(), 48, p); };
    // The key is the number itself, here and for the proposals below: as text, 10 would sort
    // before 9.
    hours.sortKey = [](const Result& r) { return QVariant(r.best_hours()); };
    hours.width = 86;
    hours.align = Qt::AlignRight;

    Column by;
    by.id = QStringLiteral("by");
    by.title = ResultsTab::tr("Found by");
    by.cell = [](const Result& r, const VeltrumPalette&) {
        VeltrumCell cell{foundSomething(r) ? qstr(r.found_by()) : ResultsTab::tr("Nothing")};
        cell.badge = foundSomething(r) ? VeltrumTone::success : VeltrumTone::warning;
        return cell;
    };
    by.sortKey = [](const Result& r) { return QVariant(qstr(r.found_by())); };
    by.width = 86;

    // Counts the ids carried by the result, while the best candidate is looked up in the store.
    Column n;
    n.id = QStringLiteral("n");
    n.title = ResultsTab::tr("Proposals");
    n.cell = [](const Result& r, const VeltrumPalette&) { return VeltrumCell{QString::number(r.proposal_ids_size())}; };
    n.sortKey = [](const Result& r) { return QVariant(r.proposal_ids_size()); };
    n.width = 76;
    n.align = Qt::AlignRight;
    return {channel, bestColumn, hours, by, n};
}
}  // namespace

ResultsTab::ResultsTab(ScoutStore* store, ChannelsStore* channels, SourcesStore* sources, Navigation* navigation,
                       bool canChange, QWidget* parent)
    : QWidget(parent)
    , m_store(store)
    , m_channels(channels)
    , m_sources(sources)
    , m_navigation(navigation)
    , m_canChange(canChange)
{
    // Two pages share the tab: m_noRun while no run is in focus and m_content otherwise. refresh()
    // picks between them.
    m_stack = new QStackedLayout(this);
    m_noRun = new VeltrumEmpty(QString());
    m_noRun->setObjectName(u"noRun"_qs);
    m_stack->addWidget(m_noRun);

    //   ┌ 14 ───────────────────────────────────────────────┐
    //   │ [Running] 10 3 of 7 channels, 4 proposals [Cancel run]
    //   │ ████████████░░░░░░░░░░░░░░░░░░  progress, 8 px above
    //   │ Started by ana at …, web search on  (4 px above)    │
    //   │ run error / stop question / notice                  │
    //   └─────────────────────────────────────────────────────┘  hairline below
    auto header = new EdgePanel(Qt::BottomEdge);
    auto headerColumn = new QVBoxLayout(header);
    headerColumn->setContentsMargins(14, 14, 14, 15);
    headerColumn->setSpacing(0);
    auto countsRow = new QHBoxLayout;
    countsRow->setContentsMargins(0, 0, 0, 0);
    countsRow->setSpacing(10);
    m_state = new VeltrumBadge(QString());
    m_state->setObjectName(u"state"_qs);
    m_counts = new VeltrumLabel;
    m_counts->setObjectName(u"counts"_qs);
    m_counts->setWeight(QFont::DemiBold);
    countsRow->addWidget(m_state);
    countsRow->addWidget(m_counts);
    // Without the right to change, the button is not made and m_cancel stays null, which is why
    // refresh() tests it.
    if (m_canChange) {
        m_cancel = new VeltrumButton(tr("Cancel run"), {}, VeltrumButtonKind::destructive);
        m_cancel->setObjectName(u"cancel"_qs);
        m_cancel->setCompact(true);
        countsRow->addWidget(m_cancel);
    }
    countsRow->addStretch(1);
    headerColumn->addLayout(countsRow);
    headerColumn->addSpacing(8);
    m_progress = new RunProgressBar;
    m_progress->setObjectName(u"progress"_qs);
    headerColumn->addWidget(m_progress);
    headerColumn->addSpacing(4);
    m_caption = new VeltrumLabel(QString(), VeltrumTextRole::caption);
    m_caption->setObjectName(u"caption"_qs);
    headerColumn->addWidget(m_caption);
    m_runError = new VeltrumBanner(QString(), VeltrumTone::danger);
    m_runError->setObjectName(u"runError"_qs);
    // The first callback leaves m_confirming set, so the bar stays up while the stop is under way
    // and cancelRun() clears it at the end. The second one drops the question at once.
    m_confirm = new ConfirmBar(
        tr("Stop this run? What it found so far is kept."), tr("Stop the run"),
        [this] { startDetached(cancelRun(), QStringLiteral("stopping a scout run")); },
        [this] {
            m_confirming = false;
            refresh();
        },
        true);
    m_confirm->setObjectName(u"confirm"_qs);
    m_notice = new VeltrumBanner(QString(), VeltrumTone::success);
    m_notice->setObjectName(u"notice"_qs);
    // The casts give the list a single element type; with three different pointer classes the loop
    // would not compile.
    for (QWidget* banner :
         {static_cast<QWidget*>(m_runError), static_cast<QWidget*>(m_confirm), static_cast<QWidget*>(m_notice)}) {
        headerColumn->addSpacing(8);
        headerColumn->addWidget(banner);
    }

    m_table = new VeltrumTable;
    m_table->setObjectName(u"table"_qs);
    m_table->setMultiSelect(false);
    m_table->setInitialSort(QStringLiteral("channel"), true);
    // The keys are channel ids, as set by rowKey in refresh(), so the choice can be put back after
    // the rows are replaced.
    m_table->setOnSelectionChanged([this](QStringList keys) {
        m_selected = std::move(keys);
        refresh();
    });
    auto sideHolder = new QWidget;
    m_sideLayout = new QVBoxLayout(sideHolder);
    m_sideLayout->setContentsMargins(0, 0, 0, 0);
    auto split = new VeltrumSplitPane(m_table, sideHolder, 480, 320);

    m_content = new QWidget;
    auto column = new QVBoxLayout(m_content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(header);
    column->addWidget(split, 1);
    m_stack->addWidget(m_content);

    // The tab is the receiver, so Qt ends both connections when it is deleted. The scout screen
    // does that on each change of tab, and a later store signal must not reach the old one.
    if (store)
        connect(store, &BaseStore::changed, this, &ResultsTab::refresh);
    // Channel names appear in the table and in the side pane, so a renamed channel has to redraw
    // them.
    if (channels)
        connect(channels, &BaseStore::changed, this, &ResultsTab::refresh);
    // Comes last because refresh() writes to the header, the table and the side pane, which must
    // exist by then. It also fills the tab without waiting for a change signal.
    refresh();
}

// The cast gives null for the "Select a channel" hint, and also while m_side is still null.
CandidatesPanel* ResultsTab::candidates() const
{
    return qobject_cast<CandidatesPanel*>(m_side);
}

// Falls back to the id when the channel store is gone or does not know the channel, for example
// before its list has arrived.
QString ResultsTab::channelName(const QString& channelId) const
{
    if (!m_channels)
        return channelId;
    const auto channel = m_channels->byId(channelId);
    return channel ? labels::nameOrId(channel->name(), channel->id()) : channelId;
}

// Sets every value anew instead of tracking what changed, so it can be called after any change of
// a member or a store. If the store is gone, the tab stays as it was.
void ResultsTab::refresh()
{
    if (!m_store)
        return;
    const std::optional<epg::ScoutRun>& focus = m_store->focus();
    if (!focus) {
        // No focus has two readings: the runs are still loading, or there are none to show.
        m_noRun->setLoading(m_store->loading());
        m_noRun->setMessage(m_store->loading() ? tr("Loading…")
                                               : tr("No scout run yet. Start one on the \"New run\" tab."));
        m_stack->setCurrentWidget(m_noRun);
        return;
    }
    const epg::ScoutRun& run = *focus;
    m_stack->setCurrentWidget(m_content);
    const bool running = run.state() == epg::SCOUT_RUN_STATE_RUNNING;
    m_state->setText(labels::scoutRunStateLabel(run.state()));
    m_state->setTone(labels::scoutRunStateTone(run.state()));
    m_counts->setText(scout::runCounts(run));
    if (m_cancel) {
        m_cancel->setVisible(running);
        // While a stop is under way the handler is empty, so another press cannot raise the
        // question again.
        m_cancel->setOnPressed(m_cancelling ? std::function<void()>() : [this] {
            m_confirming = true;
            refresh();
        });
    }
    m_progress->setFraction(scout::runFraction(run));
    m_caption->setText(scout::runCaption(run));
    m_runError->setVisible(!run.error().empty());
    m_runError->setMessage(qstr(run.error()));
    m_confirm->setVisible(m_confirming);
    m_confirm->setBusy(m_cancelling);
    // The last notice from a candidates panel stays up while the tab lives, until a later one
    // takes its place.
    m_notice->setVisible(m_noticeText.has_value());
    if (m_noticeText)
        m_notice->setMessage(*m_noticeText);

    // An empty table means "not yet" while the run goes on and "nothing" once it has ended.
    m_table->setEmptyText(running ? tr("Waiting for the first results…") : tr("This run found nothing to report."));
    VeltrumTableRows<epg::ScoutChannelResult> rows;
    rows.columns = resultColumns([this](const QString& id) { return channelName(id); }, m_store);
    // Copies the results, so the table's rows do not depend on the run object staying in focus.
    rows.rows = QList<epg::ScoutChannelResult>(run.results().begin(), run.results().end());
    rows.rowKey = [](const epg::ScoutChannelResult& r) { return qstr(r.channel_id()); };
    m_table->setRows(std::move(rows));
    // Follows setRows() so that the selection is applied to the new rows.
    m_table->setSelected(m_selected);
    refreshSide(run);
}

// Picks the first result, in the run's order, whose channel is selected. The pointer leads into
// the run and is used only during this call.
void ResultsTab::refreshSide(const epg::ScoutRun& run)
{
    const epg::ScoutChannelResult* chosen = nullptr;
    for (const auto& result : run.results()) {
        if (m_selected.contains(qstr(result.channel_id()))) {
            chosen = &result;
            break;
        }
    }
    // Also reached when the focus moves to a run without the selected channel. m_selected is left
    // alone here, so a later run that has the channel can show it again.
    if (!chosen) {
        // A hint already on show is kept instead of being rebuilt at each store change. On the
        // first call m_side is null, the cast fails and the hint is made.
        if (!qobject_cast<VeltrumEmpty*>(m_side))
            setSide(new VeltrumEmpty(tr("Select a channel to see what was found")));
        return;
    }
    const QString id = qstr(chosen->channel_id());
    // The same channel keeps its panel and only gets new data. Rebuilding it would throw away the
    // widget, and whatever the user is doing in it, each time a running run moves on.
    if (CandidatesPanel* panel = candidates(); panel && panel->channelId() == id) {
        panel->setResult(*chosen, channelName(id));
        return;
    }
    // Another channel gets a new panel. Its notice callback ends in refresh(), which finds this
    // panel again by its channel id while that channel stays selected, and updates it in place.
    setSide(new CandidatesPanel(*chosen, channelName(id), m_canChange, m_store, m_sources, m_navigation,
                                [this](QString notice) {
                                    m_noticeText = std::move(notice);
                                    refresh();
                                }));
}

// Replaces the side widget and hands the new one to the layout, which gives it a parent. The old
// one is hidden at once, but deleted only from the event loop, as the call may have started in one
// of its own callbacks.
void ResultsTab::setSide(QWidget* widget)
{
    if (m_side) {
        m_sideLayout->removeWidget(m_side);
        m_side->hide();
        m_side->deleteLater();
    }
    m_side = widget;
    m_sideLayout->addWidget(widget);
    widget->show();
}

// Does nothing if there is no run in focus or a stop is already under way, so a second
// confirmation sends no second request.
QCoro::Task<> ResultsTab::cancelRun()
{
    if (!m_store || !m_store->focus() || m_cancelling)
        co_return;
    ActionSteps steps;
    // The confirm bar stays busy behind the error dialog and closes with it.
    steps.busy = [this](bool busy) {
        // The flags are set before refresh(), which reads them for the busy bar and the button's
        // handler. The end of the work also takes the question away.
        m_cancelling = busy;
        if (!busy)
            m_confirming = false;
        refresh();
    };
    QCoro::Task<std::optional<Attempt<epg::ScoutRun>>> cancelling =
        runAction(this, m_store->cancel(*m_store->focus()), std::move(steps));
    // The result is dropped, because the tab shows the run from the store's focus and not from
    // this task.
    co_await std::move(cancelling);
}
