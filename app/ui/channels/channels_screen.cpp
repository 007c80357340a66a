#include "ui/channels/channels_screen.h"

#include <QKeyEvent>
#include <QBoxLayout>

#include "kit/veltrum_banner.h"
#include "kit/veltrum_button.h"
#include "kit/veltrum_empty.h"
#include "kit/veltrum_label.h"
#include "kit/veltrum_layout.h"
#include "kit/veltrum_line_edit.h"
#include "kit/veltrum_nav_bar.h"
#include "kit/veltrum_scaffold.h"
#include "kit/veltrum_search_field.h"
#include "kit/veltrum_segmented.h"
#include "kit/veltrum_split_pane.h"
#include "kit/veltrum_table.h"
#include "kit/veltrum_table_width.h"
#include "state/app_commands.h"
#include "state/channels_store.h"
#include "state/navigation.h"
#include "state/session_controller.h"
#include "state/workspace_scope.h"
#include "ui/app_context.h"
#include "ui/channels/channel_columns.h"
#include "ui/channels/detail.h"
#include "ui/channels/multi.h"
#include "ui/detached_task.h"
#include "ui/screen_registry.h"
#include "ui/widgets/banner_box.h"
#include "ui/widgets/filter_bar.h"
#include "ui/widgets/refresh_button.h"

namespace {
const ScreenRegistration registration(Section::channels, [](const AppContext& context) -> QWidget* {
    return new ChannelsScreen(context.stores->channels(), context.navigation, context.commands,
                              context.session->permissions().canChange(), context.session->clock());
});

VeltrumSegmented::Segments filterSegments()
{
    return {
        {int(ChannelFilter::all), ChannelsScreen::tr("All")},
        {int(ChannelFilter::noSource), ChannelsScreen::tr("No source")},
        {int(ChannelFilter::stale), ChannelsScreen::tr("Stale")},
        {int(ChannelFilter::errors), ChannelsScreen::tr("Errors")},
        {int(ChannelFilter::pending), ChannelsScreen::tr("Pending")},
    };
}
}  // namespace

using namespace VeltrumLayout;

ChannelsScreen::ChannelsScreen(ChannelsStore* store, Navigation* navigation, AppCommands* commands, bool canChange,
                               Clock clock, QWidget* parent)
    : QWidget(parent)
    , m_store(store)
    , m_navigation(navigation)
    , m_commands(commands)
    , m_canChange(canChange)
    , m_clock(std::move(clock))
{
    // The search text lives in the store, so the field starts with it when the section is
    // entered again and never filters by a word the user cannot see.
    m_search = new VeltrumSearchField;
    m_search->setObjectName(u"search"_qs);
    m_search->setPlaceholder(tr("Search channels"));
    m_search->setFieldWidth(220);
    m_search->setText(store->text());
    m_search->setOnChanged([this](const QString& text) {
        if (m_store)
            m_store->setFilters(std::nullopt, text);
    });
    m_refresh = new RefreshButton([this] { reload(); });
    m_refresh->setObjectName(u"refresh"_qs);
    m_navBar = new VeltrumNavBar(tr("Channels"), QString(), {m_search, m_refresh});
    m_navBar->setObjectName(u"navBar"_qs);

    m_filter = new VeltrumSegmented;
    m_filter->setObjectName(u"filter"_qs);
    m_filter->setSegments(filterSegments());
    m_filter->setAccessibleName(tr("Show"));
    m_filter->setOnChanged([this](const QVariant& value) {
        if (m_store)
            m_store->setFilters(ChannelFilter(value.toInt()));
    });
    m_noSource = new VeltrumLabel(QString(), VeltrumTextRole::secondary);
    m_noSource->setObjectName(u"noSourceCaption"_qs);
    auto filterBar = new FilterBar({m_filter, m_noSource});

    m_error = new BannerBox;
    m_error->setObjectName(u"error"_qs);

    m_table = new VeltrumTable;
    m_table->setObjectName(u"table"_qs);
    m_table->setAccessibleName(tr("Channels"));
    m_table->setMultiSelect(true);
    m_table->setInitialSort(QStringLiteral("name"), true);
    m_table->setOnSelectionChanged([this](QStringList keys) { select(std::move(keys)); });
    // The section is run from the keyboard: the rows are a Tab stop, and Tab in the search
    // field goes straight to them (see eventFilter).
    m_table->setFocusPolicy(Qt::TabFocus);
    // Beside the side pane the name and the last error (3 shares each) keep at least 111 px
    // each, so most names read in full at the usual window size; the side pane gives way
    // down to its minimum.
    m_table->setMinimumWidth(veltrumTableMinimumWidth(m_table, channelColumns(store->snapshot(), m_clock()), 37));

    auto sideHolder = new QWidget;
    m_sideLayout = Column{}.attachTo(sideHolder);
    m_split = new VeltrumSplitPane(m_table, sideHolder, 420, 320);
    m_split->setObjectName(u"split"_qs);

    QWidget* body = Column{filterBar, m_error, Grow{m_split}}.widget();
    Column{new VeltrumScaffold(m_navBar, body)}.attachTo(this);
    m_search->editor()->installEventFilter(this);
    m_table->installEventFilter(this);
    // After the rows, Tab goes on to the filter and the refresh button.
    setTabOrder(m_table, m_filter);
    setTabOrder(m_filter, m_refresh);

    connect(store, &BaseStore::changed, this, &ChannelsScreen::refresh);
    if (m_commands) {
        m_commands->bind(Cmd::search, this, [this] {
            m_search->editor()->setFocus(Qt::ShortcutFocusReason);
            m_search->editor()->selectAll();
        });
        m_commands->bind(Cmd::refresh, this, [this] { reload(); });
    }
    refresh();
    if (!store->loaded() && !store->loading())
        reload();
}

bool ChannelsScreen::eventFilter(QObject* watched, QEvent* event)
{
    // Tab from the search field lands in the rows and Shift+Tab from the rows returns, so
    // Find, typing, Tab and the arrow keys reach a channel without the mouse; the nav bar's
    // refresh button would otherwise sit between the two.
    if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        const bool shift = key->modifiers() & Qt::ShiftModifier;
        const bool plainTab = key->key() == Qt::Key_Tab && !(key->modifiers() & ~Qt::KeypadModifier);
        const bool backTab = key->key() == Qt::Key_Backtab || (key->key() == Qt::Key_Tab && shift);
        if (watched == m_search->editor() && plainTab) {
            m_table->setFocus(Qt::TabFocusReason);
            return true;
        }
        if (watched == m_table && backTab) {
            m_search->editor()->setFocus(Qt::BacktabFocusReason);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

channels::Detail* ChannelsScreen::detail() const
{
    return m_side == Side::detail ? static_cast<channels::Detail*>(m_sideWidget) : nullptr;
}

channels::Multi* ChannelsScreen::multi() const
{
    return m_side == Side::multi ? static_cast<channels::Multi*>(m_sideWidget) : nullptr;
}

void ChannelsScreen::reload()
{
    if (m_store)
        startDetached(m_store->reload(), QStringLiteral("reloading the channels"));
}

void ChannelsScreen::refresh()
{
    if (!m_store)
        return;
    const ChannelsStore& store = *m_store;
    QList<qsizetype> positions = store.filteredPositions();
    // A failed first load is not still loading: the banner says why, Refresh tries again.
    const bool failedFirst = !store.loaded() && !store.loading() && store.error();
    if (failedFirst) {
        m_navBar->setSubtitle(tr("Not loaded"));
    } else if (!store.loaded()) {
        m_navBar->setSubtitle(tr("Loading…"));
    } else {
        m_navBar->setSubtitle(tr("%1 of %2 shown, %3 revisions waiting")
                                  .arg(positions.size())
                                  .arg(store.channels().size())
                                  .arg(store.pendingTotal()));
    }
    m_refresh->setLoading(store.loading());

    m_filter->setValue(int(store.filter()));
    m_noSource->setText(tr("%1 without a source").arg(store.noSourceCount()));

    m_error->setError(store.error());

    refreshTable(store.snapshot(), std::move(positions));
    m_table->setSelected(m_selected);
    m_table->setEmptyText(store.loaded() ? tr("No channel matches the filters")
                          : failedFirst  ? tr("The channels could not be loaded. Press Refresh to try again.")
                                         : tr("Loading…"));
    refreshSide();
}

void ChannelsScreen::refreshTable(std::shared_ptr<const ChannelsStore::Snapshot> snapshot, QList<qsizetype> positions)
{
    // The store notifies for more than the list (fetch marks, the loading flag); the rows
    // are laid out and sorted again only when they, or the minute "Last fetch" counts
    // from, changed.
    const QDateTime now = m_clock();
    const qint64 minute = now.toSecsSinceEpoch() / 60;
    if (snapshot == m_shownSnapshot && positions == m_shownPositions && minute == m_shownMinute)
        return;
    m_shownSnapshot = snapshot;
    m_shownPositions = positions;
    m_shownMinute = minute;

    VeltrumTableRows<qsizetype> spec;
    spec.columns = channelColumns(snapshot, now);
    spec.rows = std::move(positions);
    spec.rowKey = [snapshot](qsizetype i) { return snapshot->rows[i].id; };
    spec.onActivate = [this, snapshot](qsizetype i) { m_navigation->go(Section::timeline, snapshot->rows[i].id); };
    spec.contextMenu = [this, snapshot](qsizetype i, const QStringList&) {
        const QString id = snapshot->rows[i].id;
        QList<VeltrumMenuItem> items;
        items.append({tr("Open timeline"), [this, id] { m_navigation->go(Section::timeline, id); },
                      VeltrumIconRole::television});
        items.append({tr("Sources"), [this, id] { m_navigation->go(Section::sources, id); }});
        // Scouting starts runs, which only those who may change the guide can do.
        if (m_canChange) {
            items.append({tr("Scout for sources"),
                          [this, id] { m_navigation->goScout(m_selected.isEmpty() ? QStringList{id} : m_selected); }});
        }
        return items;
    };
    m_table->setRows(std::move(spec));
}

void ChannelsScreen::select(QStringList keys)
{
    m_selected = std::move(keys);
    m_table->setSelected(m_selected);
    refreshSide();
}

void ChannelsScreen::refreshSide()
{
    if (m_selected.size() >= 2) {
        if (auto pane = multi())
            pane->setIds(m_selected);
        else
            setSide(Side::multi, new channels::Multi(m_selected, m_navigation, m_canChange));
        return;
    }
    const std::optional<epg::ChannelHealth> channel =
        m_selected.size() == 1 && m_store ? m_store->byId(m_selected.first()) : std::nullopt;
    if (channel) {
        // Made anew for another channel; the same channel's pane follows the store itself.
        if (m_side != Side::detail || m_detailId != m_selected.first()) {
            m_detailId = m_selected.first();
            setSide(Side::detail, new channels::Detail(*channel, m_canChange, m_store, m_navigation, m_clock));
        }
        return;
    }
    if (m_side != Side::empty || !m_sideWidget)
        setSide(Side::empty, new VeltrumEmpty(tr("Select a channel to see its guide health")));
}

void ChannelsScreen::setSide(Side side, QWidget* widget)
{
    if (m_sideWidget) {
        // It lives on until deleteLater, but is no longer the side pane.
        m_sideWidget->setObjectName(QString());
        m_sideLayout->removeWidget(m_sideWidget);
        m_sideWidget->deleteLater();
        m_sideWidget->hide();
    }
    if (side != Side::detail)
        m_detailId.clear();
    m_side = side;
    m_sideWidget = widget;
    m_sideWidget->setObjectName(u"side"_qs);
    m_sideLayout->addWidget(widget);
}
