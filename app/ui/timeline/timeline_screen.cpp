/*
 * Builds the timeline page for the chosen channel and keeps it in step with the application's
 * state. Changes of the stores, the navigation or the session lead to refresh, which reads the
 * current state and rewrites the title, buttons, banners and content. User actions go the other
 * way: they start store calls or the event sheet as detached tasks, and the screen follows when
 * the store reports a change. Two nested stacks choose what is seen: the no-channel page or the
 * schedule, and inside the schedule the loading page or the grid.
 */
#include "ui/timeline/timeline_screen.h"

#include <QStackedLayout>
#include <QTimer>

#include "kit/veltrum_banner.h"
#include "kit/veltrum_button.h"
#include "kit/veltrum_empty.h"
#include "kit/veltrum_icon.h"
#include "kit/veltrum_label.h"
#include "kit/veltrum_layout.h"
#include "kit/veltrum_nav_bar.h"
#include "kit/veltrum_scaffold.h"
#include "kit/veltrum_segmented.h"
#include "kit/veltrum_theme.h"
#include "state/app_commands.h"
#include "state/channels_store.h"
#include "state/navigation.h"
#include "state/permissions.h"
#include "state/schedule_store.h"
#include "state/session_controller.h"
#include "state/workspace_scope.h"
#include "ui/detached_task.h"
#include "ui/screen_registry.h"
#include "ui/timeline/event_sheet.h"
#include "ui/timeline/timeline_grid.h"
#include "ui/widgets/banner_box.h"
#include "ui/widgets/channel_list_pane.h"
#include "ui/widgets/color_tag.h"
#include "ui/widgets/filter_bar.h"
#include "util/labels.h"
#include "util/manila.h"
#include "util/std_string.h"

namespace {
// Needs no explicit call: the object's constructor runs during static initialisation and receives
// the section with its factory.
const ScreenRegistration registration(Section::timeline, [](const AppContext& context) -> QWidget* {
    return new TimelineScreen(context);
});

constexpr int kPaneWidth = 230;
constexpr qint64 kDaySecs = 24 * 3600;
}  // namespace

using namespace VeltrumLayout;

// Creates the lasting widgets and connections. The action buttons and the grid are made in
// refresh, because they depend on the user's rights and the store's window.
TimelineScreen::TimelineScreen(AppContext context, QWidget* parent)
    : QWidget(parent)
    , m_context(context)
    , m_commands(context.commands)
    , m_store(context.stores->schedule())
    , m_channels(context.stores->channels())
    , m_navBar(new VeltrumNavBar(tr("Timeline")))
{
    m_navBar->setObjectName(u"navBar"_qs);
    m_pane = new ChannelListPane(m_channels, kPaneWidth);
    m_pane->setObjectName(u"channelPane"_qs);
    m_pane->setOnPick([this](const QString& id) { pick(id); });
    m_pane->setTrailing([](const epg::ChannelHealth& c) -> QWidget* {
        if (c.conflicts() < 1)
            return nullptr;
        return new VeltrumIcon(VeltrumIconRole::warning, 13, VeltrumTheme::of().warning);
    });

    m_noChannel = new VeltrumEmpty(tr("Choose a channel to see its schedule"));

    for (epg::Layer layer : labels::legendLayers())
        m_legend.append(new ColorTag(labels::layerLabel(layer), labels::layerColor(layer, VeltrumTheme::of(this))));
    m_count = new VeltrumLabel(QString(), VeltrumTextRole::caption);
    m_count->setObjectName(u"count"_qs);
    // The count label joins this copy only. m_legend must hold nothing but the colour tags, since
    // refreshLegendColours matches it to the layers by index.
    QList<QWidget*> legend(m_legend.begin(), m_legend.end());
    legend.append(m_count);
    auto filterBar = new FilterBar(legend);

    m_conflictBanner = new BannerBox(VeltrumTone::warning);
    m_conflictBanner->setObjectName(u"conflict"_qs);
    m_errorBanner = new BannerBox;
    m_errorBanner->setObjectName(u"error"_qs);
    m_loading = new VeltrumEmpty(tr("Loading…"), true);
    auto contentBox = new QWidget;
    m_content = new QStackedLayout(contentBox);
    // The only page until refresh adds a grid to this stack.
    m_content->addWidget(m_loading);

    // The banners sit outside the content stack, so they can show above the loading page as well
    // as above the grid.
    m_schedule = Column{filterBar, m_conflictBanner, m_errorBanner, Space{8}, Grow{contentBox}}.widget();

    auto sidesBox = new QWidget;
    m_sides = new QStackedLayout(sidesBox);
    m_sides->addWidget(m_noChannel);
    m_sides->addWidget(m_schedule);

    QWidget* body = Row{m_pane, Grow{sidesBox}}.widget();
    Column{new VeltrumScaffold(m_navBar, body)}.attachTo(this);

    if (m_store)
        connect(m_store, &BaseStore::changed, this, &TimelineScreen::refresh);
    if (m_channels)
        connect(m_channels, &BaseStore::changed, this, &TimelineScreen::refresh);
    connect(m_context.navigation, &Navigation::changed, this, &TimelineScreen::refresh);
    connect(m_context.session, &SessionController::changed, this, &TimelineScreen::refresh);
    VeltrumTheme::follow(this, [this] { refreshLegendColours(); });

    m_commands->bind(Cmd::newItem, this, [this] { newProgramme(); });
    m_commands->bind(Cmd::refresh, this, [this] {
        if (m_store)
            startDetached(m_store->reload(), QStringLiteral("Reloading the schedule"));
    });

    // Has to follow the construction above, as it writes to those labels, banners and stacks.
    refresh();
    // After the first frame, so the screen shows before its first load starts.
    QTimer::singleShot(0, this, &TimelineScreen::enter);
}

VeltrumEmpty* TimelineScreen::emptyState() const
{
    // The outer stack is asked first: m_content keeps its current page even while m_noChannel
    // hides it.
    if (m_sides->currentWidget() == m_noChannel)
        return m_noChannel;
    return m_content->currentWidget() == m_loading ? m_loading : nullptr;
}

bool TimelineScreen::canChange() const
{
    // No session counts as no right to change.
    return m_context.session && m_context.session->permissions().canChange();
}

void TimelineScreen::enter()
{
    const QString id = m_context.navigation->channelId();
    if (id.isEmpty() || !m_store)
        return;
    // A store on another channel is switched, one on this channel without data is reloaded, and
    // one already loaded is left alone, so opening the screen again does not load twice.
    if (id != m_store->channelId())
        startDetached(m_store->setChannel(id), QStringLiteral("Loading the schedule"));
    else if (!m_store->loaded())
        startDetached(m_store->reload(), QStringLiteral("Loading the schedule"));
}

void TimelineScreen::pick(const QString& channelId)
{
    // Cleared before navigating, so a refresh set off by the change no longer gives the grid the
    // old channel's programme as its focus.
    m_focusId.clear();
    m_context.navigation->go(Section::timeline, channelId);
    if (m_store)
        startDetached(m_store->setChannel(channelId), QStringLiteral("Loading the schedule"));
}

void TimelineScreen::newProgramme()
{
    const QString id = m_context.navigation->channelId();
    const Permissions permissions = m_context.session->permissions();
    if (id.isEmpty() || !(permissions.isOwner() || permissions.isScheduler()) || !m_store)
        return;
    startDetached(showEventSheet(this, m_store, true, id), QStringLiteral("The event sheet"));
}

void TimelineScreen::openEvent(const epg::Event& event)
{
    // The refresh hands the new focus to the grid before the sheet opens. The id stays set until
    // another programme is opened or a channel is picked.
    m_focusId = qstr(event.id());
    refresh();
    if (m_store)
        startDetached(showEventSheet(this, m_store, canChange(), m_context.navigation->channelId(), event),
                      QStringLiteral("The event sheet"));
}

void TimelineScreen::createAt(const QDateTime& start)
{
    // Checked at the moment of the call too, although refresh installs this callback only while
    // canChange holds.
    if (!canChange() || !m_store)
        return;
    startDetached(showEventSheet(this, m_store, true, m_context.navigation->channelId(), std::nullopt, start),
                  QStringLiteral("The event sheet"));
}

// Builds a new set of buttons only when the right to change differs from the one the current set
// was made for. New buttons start without values or handlers, so refresh must call this before it
// sets them.
void TimelineScreen::refreshActions()
{
    const bool change = canChange();
    if (m_actionsFor == change)
        return;
    m_actionsFor = change;
    m_view = new VeltrumSegmented;
    m_view->setObjectName(u"view"_qs);
    m_view->setSegments({{int(TimelineView::day), tr("Day")}, {int(TimelineView::week), tr("Week")}});
    m_view->setAccessibleName(tr("View"));
    m_previous = new VeltrumButton;
    m_previous->setObjectName(u"previous"_qs);
    m_previous->setIconRole(VeltrumIconRole::chevronLeft);
    m_previous->setIconLabel(tr("Earlier"));
    m_today = new VeltrumButton(tr("Today"));
    m_today->setObjectName(u"today"_qs);
    m_next = new VeltrumButton;
    m_next->setObjectName(u"next"_qs);
    m_next->setIconRole(VeltrumIconRole::chevronRight);
    m_next->setIconLabel(tr("Later"));
    QList<QWidget*> actions{m_view, m_previous, m_today, m_next};
    // Reset so that refresh does not reach for a button of the previous set when the new one has
    // none.
    m_new = nullptr;
    if (change) {
        m_new = new VeltrumButton(tr("New programme"));
        m_new->setObjectName(u"new"_qs);
        m_new->setIconRole(VeltrumIconRole::plus);
        actions.append(m_new);
    }
    m_navBar->setActions(actions);
}

void TimelineScreen::refreshLegendColours()
{
    const QList<epg::Layer>& layers = labels::legendLayers();
    // m_legend was filled from legendLayers in the same order, so index i is the same layer in
    // both. The tags hold colours looked up earlier, which is why a theme change has to set them
    // again.
    for (int i = 0; i < m_legend.size() && i < layers.size(); ++i)
        m_legend.at(i)->setColour(labels::layerColor(layers.at(i), VeltrumTheme::of(this)));
    update();
}

// Rebuilds what is shown from current state alone, so it can be called at any time and repeatedly.
// It leaves early when there is no store, no channel or no loaded schedule, and whatever lies
// below that point keeps its previous state.
void TimelineScreen::refresh()
{
    if (!m_store)
        return;
    const ScheduleStore& store = *m_store;
    const QString channelId = m_context.navigation->channelId();
    const bool chosen = !channelId.isEmpty();

    // Navigation bar.
    QString title = tr("Timeline");
    // The title stays plain when the channel is not in the list, for instance before the channels
    // have loaded.
    if (m_channels) {
        for (const epg::ChannelHealth& c : m_channels->channels()) {
            if (qstr(c.id()) == channelId) {
                title = tr("Timeline: %1").arg(labels::nameOrId(c.name(), c.id()));
                break;
            }
        }
    }
    m_navBar->setTitle(title);
    const QDateTime from = store.from();
    // The last day of a week is six days after the first: Mon 16 Nov to Sun 22 Nov. For a single
    // day the year is read in Manila time, because midnight there on 1 January is still 31
    // December in UTC.
    if (!chosen)
        m_navBar->setSubtitle(tr("Choose a channel"));
    else if (store.view() == TimelineView::week)
        m_navBar->setSubtitle(
            tr("%1 - %2, Manila time").arg(manila::fmtDayShort(from), manila::fmtDayShort(from.addSecs(6 * kDaySecs))));
    else
        m_navBar->setSubtitle(
            tr("%1 %2, Manila time")
                .arg(manila::fmtDayShort(from), QString::number(manila::toManila(from).date().year())));

    refreshActions();
    // The handlers hold a QPointer, which turns null when the store is destroyed, so a late press
    // does nothing.
    QPointer<ScheduleStore> s = m_store;
    m_view->setValue(int(store.view()));
    m_view->setOnChanged(chosen ? std::function<void(QVariant)>([s](const QVariant& v) {
        if (s)
            startDetached(s->setView(TimelineView(v.toInt())), QStringLiteral("Loading the schedule"));
    })
                                : nullptr);
    // Makes the handler for a store method that takes a step, here -1 for earlier and 1 for later.
    // Without a channel it returns an empty function, which also replaces the handler of an
    // earlier refresh.
    const auto storeCall = [chosen, s](QCoro::Task<> (ScheduleStore::*op)(int), int n) -> std::function<void()> {
        if (!chosen)
            return nullptr;
        // The call goes through data() because QPointer has no ->* operator.
        return [s, op, n] {
            if (s)
                startDetached((s.data()->*op)(n), QStringLiteral("Loading the schedule"));
        };
    };
    m_previous->setOnPressed(storeCall(&ScheduleStore::shift, -1));
    m_next->setOnPressed(storeCall(&ScheduleStore::shift, 1));
    m_today->setOnPressed(chosen ? std::function<void()>([s] {
        if (s)
            startDetached(s->today(), QStringLiteral("Loading the schedule"));
    })
                                 : nullptr);
    if (m_new)
        m_new->setOnPressed(chosen ? std::function<void()>([this] { newProgramme(); }) : nullptr);

    // Comes before the early return below, so the pane also learns that no channel is chosen.
    m_pane->setSelectedId(channelId);

    if (!chosen) {
        m_sides->setCurrentWidget(m_noChannel);
        return;
    }
    m_sides->setCurrentWidget(m_schedule);

    // The count and both banners are set before the loaded check, so they are current on the
    // loading page too.
    m_count->setText(
        tr("%1 programmes, %2 gaps").arg(QString::number(store.events().size()), QString::number(store.gaps().size())));
    const int conflicts = store.conflicts();
    if (conflicts > 0) {
        m_conflictBanner->setMessage(
            conflicts == 1 ? tr("1 locked programme: the feed changed under the lock. Click the marked programme to "
                                "resolve it.")
                           : tr("%1 locked programmes: the feed changed under the lock. Click the marked programme to "
                                "resolve it.")
                                 .arg(conflicts));
    } else {
        // Takes away the message an earlier refresh may have left.
        m_conflictBanner->setMessage(std::nullopt);
    }
    m_errorBanner->setError(store.error());

    if (!store.loaded()) {
        // A failed first load shows the failure (in the banner above) and a way to retry,
        // never a spinner under an error.
        const bool failed = store.error() && !store.loading();
        // During a retry loading() is true, so failed is false and the spinner returns even if the
        // last error is still set.
        m_loading->setLoading(!failed);
        m_loading->setMessage(failed ? tr("The schedule could not be loaded.") : tr("Loading…"));
        if (failed) {
            m_loading->setAction(tr("Try again"), [this] {
                if (m_store)
                    startDetached(m_store->reload(), QStringLiteral("Loading the schedule"));
            });
        } else {
            // Removes the retry button left by an earlier failure.
            m_loading->setAction({}, {});
        }
        m_content->setCurrentWidget(m_loading);
        return;
    }
    const int days = store.view() == TimelineView::week ? 7 : 1;
    const QDateTime now = store.now();
    // The same grid is kept while channel, length and start are unchanged, so a reload fills it in
    // place and the scroll position survives. The channel compared is the store's, whose
    // programmes fill the grid, as pick moves the navigation before the store.
    if (!m_grid || m_gridChannel != store.channelId() || m_gridDays != days || m_gridFrom != from) {
        if (m_grid) {
            // It lives on until deleteLater, but is no longer the grid.
            m_grid->setObjectName(QString());
            m_content->removeWidget(m_grid);
            // Deletion is deferred because refresh can run inside one of the grid's own callbacks,
            // as in openEvent, and the caller must still exist on return.
            m_grid->deleteLater();
        }
        m_grid = new TimelineGrid(from, days, now);
        m_grid->setObjectName(u"grid"_qs);
        m_gridChannel = store.channelId();
        m_gridDays = days;
        m_gridFrom = from;
        m_grid->setOnOpenEvent([this](const epg::Event& e) { openEvent(e); });
        m_content->addWidget(m_grid);
    }
    // Set on each refresh and not only for a new grid, since the rights can change while the grid
    // stays.
    if (canChange())
        m_grid->setOnCreateAt([this](QDateTime start) { createAt(start); });
    else
        m_grid->setOnCreateAt({});
    // Needed for a new grid as well, which is built without programmes.
    m_grid->setContent(store.events(), store.gaps(), now, m_focusId);
    m_content->setCurrentWidget(m_grid);
}
