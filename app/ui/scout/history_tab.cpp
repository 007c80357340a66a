/*
 * Lists the scout runs in a table and ties its selection to the store's focused run. Choosing a
 * row asks the store to select that run; refresh(), called on the store's changed signal, fills
 * the table anew and marks whichever run has the focus. Activating a row goes through open(),
 * which waits for the same kind of selection to finish before it calls the m_onOpen callback.
 */
#include "ui/scout/history_tab.h"

#include <QVBoxLayout>

#include "kit/veltrum_table.h"
#include "state/scout_store.h"
#include "ui/detached_task.h"
#include "util/int64.h"
#include "util/labels.h"
#include "util/manila.h"
#include "util/std_string.h"

namespace {
using Run = epg::ScoutRun;
using Column = VeltrumColumn<Run>;

QList<Column> runColumns()
{
    Column when;
    when.id = QStringLiteral("when");
    when.title = HistoryTab::tr("Started (Manila)");
    when.cell = [](const Run& r, const VeltrumPalette&) {
        const auto at = int64::instant(r.started_at());
        return VeltrumCell{at ? manila::fmtDateTime(*at) : QString()};
    };
    // Sorts by raw seconds, since the formatted text need not follow time order.
    when.sortKey = [](const Run& r) { return QVariant(qint64(r.started_at().seconds())); };
    when.flex = 3;

    Column by;
    by.id = QStringLiteral("by");
    by.title = HistoryTab::tr("By");
    by.cell = [](const Run& r, const VeltrumPalette&) { return VeltrumCell{qstr(r.started_by())}; };
    by.sortKey = [](const Run& r) { return QVariant(qstr(r.started_by())); };
    by.flex = 2;

    Column state;
    state.id = QStringLiteral("state");
    state.title = HistoryTab::tr("State");
    state.cell = [](const Run& r, const VeltrumPalette&) {
        VeltrumCell cell{labels::scoutRunStateLabel(r.state())};
        cell.badge = labels::scoutRunStateTone(r.state());
        return cell;
    };
    state.sortKey = [](const Run& r) { return QVariant(int(r.state())); };
    state.width = 96;

    Column done;
    done.id = QStringLiteral("done");
    done.title = HistoryTab::tr("Channels");
    done.cell = [](const Run& r, const VeltrumPalette&) {
        return VeltrumCell{QStringLiteral("%1 / %2").arg(r.channels_done()).arg(r.channels_total())};
    };
    // A cell reading 3 / 12 sorts as 12: the total counts, not the progress.
    done.sortKey = [](const Run& r) { return QVariant(r.channels_total()); };
    done.width = 90;
    done.align = Qt::AlignRight;

    Column props;
    props.id = QStringLiteral("props");
    props.title = HistoryTab::tr("Proposals");
    props.cell = [](const Run& r, const VeltrumPalette&) {
        return VeltrumCell{QString::number(r.proposals_created())};
    };
    props.sortKey = [](const Run& r) { return QVariant(r.proposals_created()); };
    props.width = 84;
    props.align = Qt::AlignRight;

    Column tokens;
    tokens.id = QStringLiteral("tokens");
    tokens.title = HistoryTab::tr("Tokens");
    tokens.cell = [](const Run& r, const VeltrumPalette&) {
        return VeltrumCell{r.use_agent() ? QString::number(r.agent_tokens()) : QStringLiteral("-")};
    };
    // A run shown as - still sorts by its token count, because the key does not look at
    // use_agent().
    tokens.sortKey = [](const Run& r) { return QVariant(qint64(r.agent_tokens())); };
    tokens.width = 84;
    tokens.align = Qt::AlignRight;
    return {when, by, state, done, props, tokens};
}
}  // namespace

HistoryTab::HistoryTab(ScoutStore* store, std::function<void()> onOpen, QWidget* parent)
    : QWidget(parent)
    , m_store(store)
    , m_onOpen(std::move(onOpen))
{
    m_table = new VeltrumTable;
    m_table->setObjectName(u"table"_qs);
    m_table->setMultiSelect(false);
    m_table->setInitialSort(QStringLiteral("when"), false);
    m_table->setOnSelectionChanged([this](QStringList keys) {
        if (!m_store || keys.isEmpty())
            return;
        // The table hands back ids only, so the run is looked up in the store; an id that is no
        // longer there is ignored.
        for (const Run& run : m_store->runs()) {
            if (qstr(run.id()) == keys.first()) {
                // Marks the row at once, ahead of the select task; later refreshes mark it from
                // the store's focus.
                m_table->setSelected(keys);
                startDetached(m_store->select(run), QStringLiteral("focusing a scout run"));
                return;
            }
        }
    });
    auto layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_table);
    if (store)
        connect(store, &BaseStore::changed, this, &HistoryTab::refresh);
    refresh();
}

void HistoryTab::refresh()
{
    if (!m_store)
        return;
    m_table->setEmptyText(m_store->loaded() ? tr("No runs yet") : tr("Loading…"));
    VeltrumTableRows<Run> rows;
    rows.columns = runColumns();
    rows.rows = m_store->runs();
    rows.rowKey = [](const Run& r) { return qstr(r.id()); };
    rows.onActivate = [this](const Run& run) { startDetached(open(run), QStringLiteral("opening a scout run")); };
    m_table->setRows(std::move(rows));
    const auto& focus = m_store->focus();
    // Must follow setRows(). With no focused run the selection is emptied, so a local choice does
    // not outlast the store's state.
    m_table->setSelected(focus ? QStringList{qstr(focus->id())} : QStringList{});
}

// Takes the run by value, so the coroutine owns it whatever happens to the table's rows, and can
// move it into select().
QCoro::Task<> HistoryTab::open(epg::ScoutRun run)
{
    // Either object may be destroyed during the wait. self turns null with the tab, and is tested
    // before m_onOpen, a member, is read.
    QPointer<HistoryTab> self(this);
    QPointer<ScoutStore> store = m_store;
    if (!store)
        co_return;
    auto select = store->select(std::move(run));
    co_await std::move(select);
    if (self && m_onOpen)
        m_onOpen();
}
