/*
 * Lets the user choose channels and options for a scout run and starts it. The ticks, the scope,
 * the web switch and the hours field feed startRun(), which checks them and passes the store's
 * request to runAction. The selection, scope and web handlers change a member and call refresh(),
 * which writes the state back into the widgets; changes in either store lead there too. The start
 * button and the hours field both go through start(), which turns the call away while a run is
 * going or being started. On success m_onStarted is called.
 */
#include "ui/scout/new_run_tab.h"

#include <QHBoxLayout>
#include <QScrollArea>
#include <QVBoxLayout>

#include "kit/veltrum_banner.h"
#include "kit/veltrum_button.h"
#include "kit/veltrum_form_row.h"
#include "kit/veltrum_label.h"
#include "kit/veltrum_segmented.h"
#include "kit/veltrum_switch.h"
#include "kit/veltrum_table.h"
#include "kit/veltrum_text_field.h"
#include "state/channels_store.h"
#include "state/scout_store.h"
#include "ui/detached_task.h"
#include "ui/run_action.h"
#include "ui/scout/edge_panel.h"
#include "ui/scout/scout_texts.h"
#include "ui/widgets/coverage_text.h"
#include "util/labels.h"
#include "util/std_string.h"

namespace {
using Channel = epg::ChannelHealth;

// The key that adds a row to a selection, as the platform names it.
#ifdef Q_OS_MACOS
constexpr char kAddKey[] = "Cmd";
#else
constexpr char kAddKey[] = "Ctrl";
#endif

QList<VeltrumColumn<Channel>> channelColumns()
{
    VeltrumColumn<Channel> name;
    name.id = QStringLiteral("name");
    name.title = NewRunTab::tr("Channel");
    name.cell = [](const Channel& c, const VeltrumPalette&) { return VeltrumCell{labels::nameOrId(c.name(), c.id())}; };
    // The key is the name alone, even where the cell shows something else, so channels with an
    // empty name sort together.
    name.sortKey = [](const Channel& c) { return QVariant(qstr(c.name())); };
    name.flex = 3;

    VeltrumColumn<Channel> source;
    source.id = QStringLiteral("source");
    source.title = NewRunTab::tr("Source");
    source.cell = [](const Channel& c, const VeltrumPalette&) {
        VeltrumCell cell{labels::sourceStateLabel(c.source_state())};
        cell.badge = labels::sourceStateTone(c.source_state());
        return cell;
    };
    // Sorts by the state's enum number, so the order is that of the enum and not of the translated
    // labels.
    source.sortKey = [](const Channel& c) { return QVariant(int(c.source_state())); };
    source.width = 100;

    VeltrumColumn<Channel> h24;
    h24.id = QStringLiteral("h24");
    h24.title = NewRunTab::tr("24 h");
    h24.cell = [](const Channel& c, const VeltrumPalette& p) { return coverageCell(c.hours_covered24h(), 24, p); };
    h24.sortKey = [](const Channel& c) { return QVariant(c.hours_covered24h()); };
    h24.width = 70;
    h24.align = Qt::AlignRight;
    return {name, source, h24};
}
}  // namespace

// The scope starts as the ticked channels if some were handed in, otherwise as the channels with
// no source. It is worked out from m_ticked and not from the parameter, which has been moved from
// by then; m_ticked therefore has to be initialised before m_scope.
NewRunTab::NewRunTab(ScoutStore* store, ChannelsStore* channels, QStringList ticked,
                     std::function<void(QStringList)> onTicked, bool canChange, std::function<void()> onStarted,
                     QWidget* parent)
    : QWidget(parent)
    , m_store(store)
    , m_channels(channels)
    , m_ticked(std::move(ticked))
    , m_onTicked(std::move(onTicked))
    , m_canChange(canChange)
    , m_onStarted(std::move(onStarted))
    , m_scope(m_ticked.isEmpty() ? ScoutScope::noSource : ScoutScope::selected)
{
    m_table = new VeltrumTable;
    m_table->setObjectName(u"table"_qs);
    m_table->setMultiSelect(true);
    m_table->setInitialSort(QStringLiteral("name"), true);
    // A change of ticks also switches the scope to the selected channels, even if it empties the
    // list; startRun() then refuses to start.
    m_table->setOnSelectionChanged([this](QStringList keys) {
        m_ticked = std::move(keys);
        m_scope = ScoutScope::selected;
        if (m_onTicked)
            m_onTicked(m_ticked);
        refresh();
    });

    //   ┃ 16 What to scout                      16 │  360 px, a hairline on the left
    //   ┃    [Selected (3) | No source (12)]        │
    //   ┃    caption                                │
    //   ┃    (o) Also search the web + caption      │
    //   ┃    Minimum hours [24] help               │
    //   ┃    error / running banners, Start scout   │
    auto side = new EdgePanel(Qt::LeftEdge);
    side->setFixedWidth(360);
    auto scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    auto content = new QWidget;
    auto column = new QVBoxLayout(content);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(8);
    column->addWidget(new VeltrumLabel(tr("What to scout"), VeltrumTextRole::headline));
    m_scopeControl = new VeltrumSegmented;
    m_scopeControl->setObjectName(u"scope"_qs);
    column->addWidget(m_scopeControl, 0, Qt::AlignLeft);
    m_scopeCaption = new VeltrumLabel(QString(), VeltrumTextRole::caption);
    m_scopeCaption->setObjectName(u"scopeCaption"_qs);
    m_scopeCaption->setWordWrap(true);
    column->addWidget(m_scopeCaption);
    m_web = new VeltrumSwitch;
    m_web->setObjectName(u"web"_qs);
    m_web->setLabel(tr("Also search the web (uses tokens)"));
    column->addSpacing(6);
    column->addWidget(m_web, 0, Qt::AlignLeft);
    m_webCaption = new VeltrumLabel(QString(), VeltrumTextRole::caption);
    m_webCaption->setObjectName(u"webCaption"_qs);
    m_webCaption->setWordWrap(true);
    column->addWidget(m_webCaption);
    m_hours = new VeltrumTextField;
    m_hours->setObjectName(u"hours"_qs);
    m_hours->setText(QStringLiteral("24"));
    m_hours->setFixedWidth(90);
    m_hours->setEnabled(m_canChange);
    m_hours->setOnChanged([this](const QString&) { refresh(); });
    m_hours->setOnSubmitted([this](const QString&) { start(); });
    auto hoursRow = new VeltrumFormRow(tr("Minimum hours"), m_hours, 120);
    hoursRow->setHelp(tr("of the next 48 h a source should cover. Weaker ones are still proposed, marked weak."));
    column->addSpacing(6);
    column->addWidget(hoursRow);
    m_error = new VeltrumBanner(QString(), VeltrumTone::danger);
    m_error->setObjectName(u"startError"_qs);
    m_running = new VeltrumBanner(QString(), VeltrumTone::warning);
    m_running->setObjectName(u"running"_qs);
    column->addWidget(m_error);
    column->addWidget(m_running);
    if (m_canChange) {
        m_start = new VeltrumButton(tr("Start scout"), {}, VeltrumButtonKind::primary);
        m_start->setObjectName(u"start"_qs);
        column->addSpacing(6);
        column->addWidget(m_start, 0, Qt::AlignLeft);
    }
    column->addStretch(1);
    scroll->setWidget(content);
    // Has to come after setWidget(), which turns the widget's background filling on; set earlier,
    // it would be undone.
    content->setAutoFillBackground(false);
    auto sideLayout = new QVBoxLayout(side);
    // The 1 px on the left keeps the scroll area off the column where EdgePanel paints its line.
    sideLayout->setContentsMargins(1, 0, 0, 0);
    sideLayout->addWidget(scroll);

    auto row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addWidget(m_table, 1);
    row->addWidget(side);

    if (store)
        connect(store, &BaseStore::changed, this, &NewRunTab::refresh);
    if (channels)
        connect(channels, &BaseStore::changed, this, &NewRunTab::refresh);
    refresh();
}

void NewRunTab::refresh()
{
    refreshTable();
    const int noSource = m_channels ? m_channels->noSourceCount() : 0;
    // The counts are part of the segment labels, so the segments are built again each time and the
    // value is set after them.
    m_scopeControl->setSegments({{int(ScoutScope::selected), tr("Selected (%1)").arg(m_ticked.size())},
                                 {int(ScoutScope::noSource), tr("No source (%1)").arg(noSource)}});
    m_scopeControl->setValue(int(m_scope));
    // Without the right to change, no handlers are attached here, so the segments and the switch
    // change nothing in this tab.
    if (m_canChange) {
        m_scopeControl->setOnChanged([this](const QVariant& value) {
            m_scope = ScoutScope(value.toInt());
            refresh();
        });
        m_web->setOnChanged([this](bool on) {
            m_useWeb = on;
            refresh();
        });
    }
    m_scopeCaption->setText(
        m_scope == ScoutScope::noSource
            ? tr("Every channel that has no approved source.")
            : tr("The channels ticked in the list. Click a row; %1-click adds more.").arg(QLatin1String(kAddKey)));
    m_web->setValue(m_useWeb);
    m_webCaption->setText(m_useWeb ? tr("After the free feed catalogue, a web search runs for channels "
                                        "that are still short. It costs tokens; the server caps each run.")
                                   : tr("Only the feed catalogue is scanned. It costs nothing."));

    m_error->setVisible(m_errorText.has_value());
    if (m_errorText)
        m_error->setMessage(*m_errorText);
    const auto running = m_store ? m_store->runningRun() : std::nullopt;
    m_running->setVisible(running.has_value());
    if (running) {
        m_running->setMessage(tr("A run is already going (%1 of %2). Only one run at a time.")
                                  .arg(running->channels_done())
                                  .arg(running->channels_total()));
    }
    if (m_start) {
        // start() tests the same conditions again, because submitting the hours field reaches it
        // without going through this button.
        const bool allowed = !running && m_store && !m_store->unavailable() && !m_starting;
        m_start->setOnPressed(allowed ? std::function<void()>([this] { start(); }) : std::function<void()>());
        m_start->setBusy(m_starting);
    }
}

// refresh() runs on each edit of the hours field and on each change either store signals, so
// setting the rows is left out unless the channels are new.
void NewRunTab::refreshTable()
{
    // Serves only as the identity of the snapshot: it is compared and never dereferenced. The same
    // address is taken to mean the same rows, so they are set again only when the channels store
    // holds another snapshot.
    const void* shown = m_channels ? m_channels->snapshot().get() : nullptr;
    m_table->setEmptyText(m_channels && m_channels->loaded() ? tr("No channels") : tr("Loading…"));
    if (shown != m_shownChannels) {
        m_shownChannels = shown;
        VeltrumTableRows<Channel> rows;
        rows.columns = channelColumns();
        rows.rows = m_channels ? m_channels->channels() : QList<Channel>{};
        rows.rowKey = [](const Channel& c) { return qstr(c.id()); };
        m_table->setRows(std::move(rows));
    }
    // Done on each refresh, even if the rows were kept, since new rows and a changed m_ticked both
    // need it.
    m_table->setSelected(m_ticked);
}

void NewRunTab::start()
{
    if (!m_canChange || m_starting || !m_store || m_store->runningRun() || m_store->unavailable())
        return;
    startDetached(startRun(), QStringLiteral("starting a scout run"));
}

// Checks the hours first, then the ticks; the first failure sets m_errorText and ends the task
// before the store is asked.
QCoro::Task<> NewRunTab::startRun()
{
    if (!m_store)
        co_return;
    const std::optional<double> hours = scout::parseMinHours(m_hours->text());
    if (!hours) {
        m_errorText = tr("Minimum hours is a number from 0 to 48.");
        refresh();
        co_return;
    }
    // An empty list is how the store is asked for the no-source scope, so an empty selection must
    // be stopped here; otherwise a run meant for chosen channels would be sent as one for channels
    // without a source.
    if (m_scope == ScoutScope::selected && m_ticked.isEmpty()) {
        m_errorText = tr("Select at least one channel in the list.");
        refresh();
        co_return;
    }
    m_errorText.reset();
    ActionSteps steps;
    steps.busy = [this](bool busy) {
        m_starting = busy;
        refresh();
    };
    steps.show = [this](const ApiError& error) { m_errorText = error.message(); };
    QCoro::Task<std::optional<Attempt<epg::ScoutRun>>> starting =
        runAction(this, m_store->start(m_scope == ScoutScope::noSource ? QStringList() : m_ticked, m_useWeb, *hours),
                  std::move(steps));
    const std::optional<Attempt<epg::ScoutRun>> started = co_await std::move(starting);
    // m_onStarted, a member, is read only after started proves to hold a successful attempt; on
    // failure the callback is not called and the user's choices stay as they were.
    if (started && started->ok() && m_onStarted)
        m_onStarted();
}
