/*
 * Frames the scout section with a navigation bar, a tab switch and banners around a single tab
 * widget. setTab() builds the chosen tab and drops the old one, so the ticked channels are kept
 * here, passed to each new run tab and updated through its callback. The new run and history tabs
 * also get a callback that moves on to the results. reload() starts the loads, and refresh()
 * copies the store's state into the frame, while the tabs look after their own content.
 */
#include "ui/scout/scout_screen.h"

#include <QTimer>
#include <QVBoxLayout>

#include "kit/veltrum_badge.h"
#include "kit/veltrum_banner.h"
#include "kit/veltrum_nav_bar.h"
#include "kit/veltrum_scaffold.h"
#include "kit/veltrum_segmented.h"
#include "state/app_commands.h"
#include "state/channels_store.h"
#include "state/navigation.h"
#include "state/scout_store.h"
#include "state/session_controller.h"
#include "state/sources_store.h"
#include "state/workspace_scope.h"
#include "ui/app_context.h"
#include "ui/detached_task.h"
#include "ui/scout/catalog_tab.h"
#include "ui/scout/history_tab.h"
#include "ui/scout/new_run_tab.h"
#include "ui/scout/results_tab.h"
#include "ui/screen_registry.h"
#include "ui/widgets/filter_bar.h"
#include "ui/widgets/read_only_note.h"
#include "ui/widgets/refresh_button.h"

namespace {
// The right to change is read once, when the screen is made, and m_canChange keeps that answer for
// the screen's life.
const ScreenRegistration registration(Section::scout, [](const AppContext& context) -> QWidget* {
    return new ScoutScreen(context.stores->scout(), context.stores->channels(), context.stores->sources(),
                           context.navigation, context.commands, context.session->permissions().canChange());
});

// Wraps a widget in a box with margins. Callers hide the box and not the child, so that the
// margins go away with it.
QWidget* inset(QWidget* child)
{
    auto box = new QWidget;
    auto layout = new QVBoxLayout(box);
    layout->setContentsMargins(12, 8, 12, 0);
    layout->addWidget(child);
    return box;
}
}  // namespace

ScoutScreen::ScoutScreen(ScoutStore* store, ChannelsStore* channels, SourcesStore* sources, Navigation* navigation,
                         AppCommands* commands, bool canChange, QWidget* parent)
    : QWidget(parent)
    , m_store(store)
    , m_channels(channels)
    , m_sources(sources)
    , m_navigation(navigation)
    , m_commands(commands)
    , m_canChange(canChange)
{
    // Has to happen before setTab() below, because the new run tab gets m_ticked when it is built.
    // A later change of m_ticked would not reach it.
    if (navigation) {
        if (auto handed = navigation->takeScoutChannelIds())
            m_ticked = *handed;
    }

    m_refresh = new RefreshButton([this] { reload(false); });
    m_refresh->setObjectName(u"refresh"_qs);
    m_navBar = new VeltrumNavBar(tr("Scout"), QString(), {m_refresh});
    m_navBar->setObjectName(u"navBar"_qs);

    m_tabs = new VeltrumSegmented;
    m_tabs->setObjectName(u"tabs"_qs);
    m_tabs->setSegments({{int(ScoutTab::newRun), tr("New run")},
                         {int(ScoutTab::results), tr("Results")},
                         {int(ScoutTab::history), tr("History")},
                         {int(ScoutTab::catalog), tr("Catalogue")}});
    m_tabs->setOnChanged([this](const QVariant& value) { setTab(ScoutTab(value.toInt())); });
    m_running = new VeltrumBadge(tr("Running"), VeltrumTone::accent);
    m_running->setObjectName(u"running"_qs);
    auto filterBar = new FilterBar({m_tabs, m_running});

    m_unavailable = new VeltrumBanner(tr("Scouting is not available on this server yet. Update tavrel-epg "
                                         "to a version that has the scout service."),
                                      VeltrumTone::warning);
    m_unavailable->setObjectName(u"unavailable"_qs);
    m_unavailableBox = inset(m_unavailable);
    m_error = new VeltrumBanner(QString(), VeltrumTone::danger);
    m_error->setObjectName(u"error"_qs);
    m_errorBox = inset(m_error);

    auto tabHolder = new QWidget;
    m_tabLayout = new QVBoxLayout(tabHolder);
    m_tabLayout->setContentsMargins(0, 0, 0, 0);

    auto body = new QWidget;
    auto column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(filterBar);
    column->addWidget(m_unavailableBox);
    column->addWidget(m_errorBox);
    column->addWidget(tabHolder, 1);
    if (!m_canChange) {
        m_readOnly = inset(new ReadOnlyNote);
        m_readOnly->setObjectName(u"readOnly"_qs);
        column->addWidget(m_readOnly);
    }
    auto layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new VeltrumScaffold(m_navBar, body));

    if (store)
        connect(store, &BaseStore::changed, this, &ScoutScreen::refresh);
    if (m_commands)
        m_commands->bind(Cmd::refresh, this, [this] { reload(false); });
    // Gets past the early return in setTab() because m_tabWidget is still null, although m_tab
    // already says newRun. It ends in refresh(), so the bars and banners must be built by now.
    setTab(ScoutTab::newRun);
    // After the first frame: runs (quietly when they were loaded before) and the catalogue.
    QTimer::singleShot(0, this, [this] {
        // The store may have gone by the time the timer fires. The screen is the timer's context,
        // so nothing runs if the screen itself goes first.
        if (m_store)
            reload(m_store->loaded());
    });
}

// Starts both loads without waiting for either. The quiet flag applies to the runs alone; the
// Refresh button and command pass false.
void ScoutScreen::reload(bool quiet)
{
    if (!m_store)
        return;
    startDetached(m_store->reloadRuns(quiet), QStringLiteral("loading the scout runs"));
    startDetached(m_store->reloadCatalog(), QStringLiteral("loading the scout catalogue"));
}

void ScoutScreen::setTab(ScoutTab tab)
{
    // Each tab starts from scratch when it is shown; only the ticked channels live on here.
    if (m_tabWidget && tab == m_tab)
        return;
    m_tab = tab;
    QWidget* next = nullptr;
    switch (tab) {
    case ScoutTab::newRun:
        next = new NewRunTab(
            m_store, m_channels, m_ticked, [this](QStringList ticked) { m_ticked = std::move(ticked); }, m_canChange,
            [this] { setTab(ScoutTab::results); });
        break;
    case ScoutTab::results:
        next = new ResultsTab(m_store, m_channels, m_sources, m_navigation, m_canChange);
        break;
    case ScoutTab::history:
        next = new HistoryTab(m_store, [this] { setTab(ScoutTab::results); });
        break;
    case ScoutTab::catalog:
        next = new CatalogTab(m_store, m_canChange);
        break;
    }
    // The old tab may be the caller, as when a started run moves on to the results, so it is
    // hidden now and deleted from the event loop. Deleting it here would destroy an object whose
    // callback is still running.
    if (m_tabWidget) {
        m_tabLayout->removeWidget(m_tabWidget);
        m_tabWidget->hide();
        m_tabWidget->deleteLater();
    }
    m_tabWidget = next;
    m_tabLayout->addWidget(next);
    // Shown now rather than on the next turn of the event loop, so its state is what the
    // screen reports at once.
    next->show();
    refresh();
}

void ScoutScreen::refresh()
{
    if (!m_store)
        return;
    const ScoutStore& store = *m_store;
    const auto running = store.runningRun();
    // With 3 of 7 channels done the subtitle reads "Running: 3 of 7 channels"; without a running
    // run it says what the section is for.
    m_navBar->setSubtitle(
        running ? tr("Running: %1 of %2 channels").arg(running->channels_done()).arg(running->channels_total())
                : tr("Find schedule sources for channels"));
    m_refresh->setLoading(store.loading());
    // Moves the switch along when the tab was changed by code and not by a click. Should this lead
    // back into setTab(), the tab is the same and the call returns at once.
    m_tabs->setValue(int(m_tab));
    m_running->setVisible(running.has_value());
    m_unavailableBox->setVisible(store.unavailable());
    // At most one of the two banners shows: a missing scout service takes precedence over the
    // error text.
    m_errorBox->setVisible(!store.unavailable() && store.error().has_value());
    if (store.error())
        m_error->setMessage(store.error()->message());
}
