// The timeline screen inside the real shell, over a fake server.
#include <QPointer>
#include <QTest>
#include <QVBoxLayout>

#include "kit/veltrum_banner.h"
#include "kit/veltrum_button.h"
#include "kit/veltrum_empty.h"
#include "kit/veltrum_icon.h"
#include "kit/veltrum_label.h"
#include "kit/veltrum_nav_bar.h"
#include "kit/veltrum_overlay.h"
#include "kit/veltrum_row.h"
#include "kit/veltrum_segmented.h"
#include "kit/veltrum_text_field.h"
#include "kit/veltrum_theme.h"
#include "state/app_commands.h"
#include "state/navigation.h"
#include "state/schedule_store.h"
#include "state/workspace_scope.h"
#include "ui/login_screen.h"
#include "ui/root.h"
#include "ui/shell.h"
#include "ui/shell/shell_harness.h"
#include "ui/timeline/day_column.h"
#include "ui/timeline/event_sheet.h"
#include "ui/timeline/timeline_grid.h"
#include "ui/timeline/timeline_header.h"
#include "ui/timeline/timeline_screen.h"
#include "ui/timeline/timeline_fixture.h"
#include "ui/widgets/banner_box.h"
#include "ui/widgets/channel_list_pane.h"
#include "util/manila.h"

namespace {
epg::ChannelHealth channel(const char* id, const char* name, int conflicts)
{
    epg::ChannelHealth c;
    c.set_id(id);
    c.set_name(name);
    c.set_conflicts(conflicts);
    return c;
}

// Programmes on the store's first day, whatever day the test runs on.
epg::GetScheduleResponse schedule(const QDateTime& from, int conflicts)
{
    epg::GetScheduleResponse r;
    // The id doubles as the English title, so a programme can be recognised by either. A conflict
    // sets the lock as well, since the banner speaks of locked programmes whose feed changed.
    const auto add = [&](const char* id, epg::Layer layer, int startMin, int endMin, bool conflict) {
        epg::Event* e = r.add_events();
        e->set_id(id);
        e->set_channel_id("tv1");
        e->set_layer(layer);
        *e->mutable_start() = int64::tsOf(from.addSecs(startMin * 60));
        *e->mutable_end() = int64::tsOf(from.addSecs(endMin * 60));
        (*e->mutable_title())["en"] = id;
        e->set_locked(conflict);
        e->set_conflict(conflict);
        e->set_version(1);
    };
    add("News", epg::LAYER_FEED, 6 * 60, 7 * 60, false);
    add("Cartoons", epg::LAYER_WEEKLY, 7 * 60, 9 * 60, false);
    add("Station ID", epg::LAYER_CSV, 9 * 60, 9 * 60 + 5, false);
    // Special runs 10:00 to 11:00 and Replay 12:00 to 13:00. More than two would repeat the Replay
    // id and run into the gap at 14:00, so callers stay at 0 to 2.
    for (int i = 0; i < conflicts; ++i)
        add(i == 0 ? "Special" : "Replay", epg::LAYER_OVERRIDE, (10 + 2 * i) * 60, (11 + 2 * i) * 60, true);
    epg::Gap* g = r.add_gaps();
    *g->mutable_start() = int64::tsOf(from.addSecs(14 * 3600));
    *g->mutable_end() = int64::tsOf(from.addSecs(16 * 3600));
    return r;
}

// The grid of a timeline screen, once the store has loaded a channel.
TimelineGrid* gridOf(QWidget* screen)
{
    // Null until a grid exists. Look it up afresh after a change of view, since the screen then
    // shows a different grid and an old pointer may be gone.
    return screen->findChild<TimelineGrid*>(u"grid"_qs);
}

// A logged-in shell over a fake server with two channels: tv1, whose conflict count the test sets,
// and the unnamed tv2. The constructor goes through the real login form and waits for the change
// stream; show() then brings up the timeline. The fields are read when a request arrives, so a
// test can change them between construction and the load it wants to affect.
struct ScreenHarness : ShellHarness {
    int conflicts = 1;
    bool failSchedule = false;
    // The request stays unanswered until the test resolves it through api()->next(), which keeps
    // the loading state in place to be checked. It takes precedence over failSchedule.
    bool holdSchedule = false;

    ScreenHarness(QList<console::Role> roles = {console::ROLE_SCHEDULER})
    {
        user = makeUser(QStringLiteral("ana"), roles);
        // Installed before start() so that it is there for the first call. Returning true claims
        // the call, even when it is left pending; false declines it.
        extra = [this](FakeCall& call) {
            if (call.name == QLatin1String("listChannels")) {
                call.resolve(QList<epg::ChannelHealth>{channel("tv1", "TV One", conflicts), channel("tv2", "", 0)});
                return true;
            }
            if (call.name == QLatin1String("getSchedule")) {
                if (holdSchedule)
                    return true;
                if (failSchedule)
                    call.fail(StatusCode::unavailable, QStringLiteral("Cannot reach the server (UNAVAILABLE)."));
                else
                    call.resolve(schedule(call.args.at(1).toDateTime(), conflicts));
                return true;
            }
            return false;
        };
        start();
        // The stages are polled in turn because each needs the one before: the login fields are
        // looked up under LoginScreen, and the stream is awaited once the shell is up.
        QVERIFY(spinUntil([&] { return qobject_cast<LoginScreen*>(app->root()->current()) != nullptr; }));
        auto login = qobject_cast<LoginScreen*>(app->root()->current());
        login->findChild<VeltrumTextField*>(u"username"_qs)->setText(QStringLiteral("ana"));
        login->findChild<VeltrumTextField*>(u"password"_qs)->setText(QStringLiteral("secret"));
        login->submit();
        QVERIFY(spinUntil([&] { return qobject_cast<Shell*>(app->root()->current()) != nullptr; }));
        QVERIFY(spinUntil([&] { return api() && api()->lastStream(); }));
        epg::ChangeEvent ready;
        ready.set_kind(epg::CHANGE_EVENT_KIND_READY);
        emit api()->lastStream()->received(ready);
    }

    // Returns null if the screen has not come up by the time spinUntil gives up. The schedule may
    // still be loading on return, so callers wait for gridOf() themselves.
    TimelineScreen* show(const QString& channelId)
    {
        app->context().navigation->go(Section::timeline, channelId);
        TimelineScreen* screen = nullptr;
        spinUntil([&] {
            auto shell = qobject_cast<Shell*>(app->root()->current());
            screen = shell ? qobject_cast<TimelineScreen*>(shell->screen()) : nullptr;
            return screen != nullptr;
        });
        return screen;
    }

    ScheduleStore* store() const { return app->context().stores->schedule(); }

    // Looks only at the last overlay in the list: null means that no overlay is open or that this
    // one holds no EventSheet. Tests use it both to wait for a sheet and to show that none opened.
    EventSheet* openSheet() const
    {
        const auto open = VeltrumOverlay::openIn(window.get());
        return open.isEmpty() ? nullptr : open.last()->findChild<EventSheet*>();
    }
};

QString bannerText(VeltrumBanner* banner)
{
    return banner->findChild<VeltrumLabel*>()->text();
}
}  // namespace

// Each test after initTestCase starts its own ScreenHarness, so no login, store or window carries
// over. spinUntil polls for something that should happen; where something must not happen, a fixed
// 50 ms wait gives it the chance to before its absence is checked.
class TestTimelineScreen : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QVERIFY(timelinefixture::fontsRender()); }
    void noChannel();
    void loadsAndShowsTheChosenChannel();
    void weekAndMoving();
    void conflictBannerPlural();
    void loadFailureShowsABanner();
    void readOnlyUser();
    void clicksOpenTheSheet();
    void commandsWhileShown();
    void screenshots();
};

void TestTimelineScreen::noChannel()
{
    ScreenHarness h;
    TimelineScreen* screen = h.show(QString());
    QVERIFY(screen);
    QCOMPARE(screen->findChild<VeltrumNavBar*>(u"navBar"_qs)->titleLabel()->text(), QStringLiteral("Timeline"));
    QCOMPARE(screen->findChild<VeltrumNavBar*>(u"navBar"_qs)->subtitleLabel()->text(),
             QStringLiteral("Choose a channel"));
    QVERIFY(screen->emptyState());
    QVERIFY(!screen->findChild<VeltrumButton*>(u"today"_qs)->isEnabled()
            && !screen->findChild<VeltrumButton*>(u"new"_qs)->isEnabled());
    // Without a channel there is nothing to ask for; the wait lets a stray request show up before
    // the count is read.
    QTest::qWait(50);
    QCOMPARE(h.api()->count(QStringLiteral("getSchedule")), 0);
}

void TestTimelineScreen::loadsAndShowsTheChosenChannel()
{
    ScreenHarness h;
    // Set before the screen opens: the first request then hangs, and the loading state can be
    // checked without a race.
    h.holdSchedule = true;
    TimelineScreen* screen = h.show(QStringLiteral("tv1"));
    QVERIFY(spinUntil([&] { return h.api()->count(QStringLiteral("getSchedule")) == 1; }));
    QVERIFY(screen->emptyState() && screen->emptyState()->isLoading());
    QVERIFY(!gridOf(screen));
    h.api()->next(QStringLiteral("getSchedule"))->resolve(schedule(h.store()->from(), 1));
    QVERIFY(spinUntil([&] { return gridOf(screen) != nullptr; }));

    QCOMPARE(screen->findChild<VeltrumNavBar*>(u"navBar"_qs)->titleLabel()->text(), QStringLiteral("Timeline: TV One"));
    const QDateTime from = h.store()->from();
    // The year is taken after conversion to Manila time, because near New Year the same instant
    // can fall in another year when read in a different zone.
    QCOMPARE(screen->findChild<VeltrumNavBar*>(u"navBar"_qs)->subtitleLabel()->text(),
             manila::fmtDayShort(from) + QLatin1Char(' ') + QString::number(manila::toManila(from).date().year())
                 + QStringLiteral(", Manila time"));
    // News, Cartoons, Station ID and Special make four; the one gap is 14:00 to 16:00.
    QCOMPARE(screen->findChild<VeltrumLabel*>(u"count"_qs)->text(), QStringLiteral("4 programmes, 1 gaps"));
    QCOMPARE(screen->legend().size(), 4);
    // isVisibleTo tells whether a widget would show if the screen did, so a banner that exists but
    // is hidden counts as not visible.
    QVERIFY(screen->findChild<BannerBox*>(u"conflict"_qs)->banner()->isVisibleTo(screen));
    QVERIFY(!screen->findChild<BannerBox*>(u"error"_qs)->banner()->isVisibleTo(screen));
    QCOMPARE(gridOf(screen)->geometry().days(), 1);

    // The pane marks the channel with conflicts only; a channel without a name shows its id.
    ChannelListPane* pane = screen->findChild<ChannelListPane*>(u"channelPane"_qs);
    QCOMPARE(pane->shownIds(), (QStringList{"tv1", "tv2"}));
    QVERIFY(pane->rows().at(0)->findChild<VeltrumIcon*>());
    QVERIFY(!pane->rows().at(1)->findChild<VeltrumIcon*>());

    // Picking another channel empties the grid and loads it.
    h.holdSchedule = true;
    QTest::mouseClick(pane->rows().at(1), Qt::LeftButton);
    QCOMPARE(h.app->context().navigation->channelId(), QStringLiteral("tv2"));
    // No spin after the click: the old grid has to give way to the loading state within the click
    // itself. The hold, still on, keeps the answer for tv2 from ending that state.
    QVERIFY(screen->emptyState() && screen->emptyState()->isLoading());
    QCOMPARE(screen->findChild<VeltrumNavBar*>(u"navBar"_qs)->titleLabel()->text(), QStringLiteral("Timeline: tv2"));
}

void TestTimelineScreen::weekAndMoving()
{
    ScreenHarness h;
    TimelineScreen* screen = h.show(QStringLiteral("tv1"));
    QVERIFY(spinUntil([&] { return gridOf(screen) != nullptr; }));
    // Kept for comparing addresses only, not for use: the switch to the week puts up a different
    // grid.
    TimelineGrid* dayGrid = gridOf(screen);
    // "Week" is the second segment.
    QTest::mouseClick(screen->findChild<VeltrumSegmented*>(u"view"_qs), Qt::LeftButton, {},
                      screen->findChild<VeltrumSegmented*>(u"view"_qs)->segmentRect(1).center());
    QVERIFY(spinUntil([&] { return gridOf(screen) && gridOf(screen)->geometry().days() == 7; }));
    QVERIFY(gridOf(screen) != dayGrid);
    const QDateTime from = h.store()->from();
    QCOMPARE(screen->findChild<VeltrumNavBar*>(u"navBar"_qs)->subtitleLabel()->text(),
             manila::fmtDayShort(from) + QStringLiteral(" - ") + manila::fmtDayShort(from.addDays(6))
                 + QStringLiteral(", Manila time"));
    // A week that holds today marks it in the header.
    QVERIFY(gridOf(screen)->header()->todayColumn() >= 0);

    QTest::mouseClick(screen->findChild<VeltrumButton*>(u"next"_qs), Qt::LeftButton);
    // gridOf() can be null while the next week loads, hence the check in the condition. A step is
    // seven days here because the week is showing.
    QVERIFY(spinUntil([&] { return gridOf(screen) && gridOf(screen)->geometry().from() == from.addDays(7); }));
    QCOMPARE(gridOf(screen)->header()->todayColumn(), -1);
    QTest::mouseClick(screen->findChild<VeltrumButton*>(u"today"_qs), Qt::LeftButton);
    QVERIFY(spinUntil([&] { return gridOf(screen) && gridOf(screen)->geometry().from() == from; }));
}

void TestTimelineScreen::conflictBannerPlural()
{
    for (int conflicts : {1, 2}) {
        ScreenHarness h;
        h.conflicts = conflicts;
        TimelineScreen* screen = h.show(QStringLiteral("tv1"));
        QVERIFY(spinUntil([&] { return gridOf(screen) != nullptr; }));
        QCOMPARE(screen->findChild<BannerBox*>(u"conflict"_qs)->banner()->tone(), VeltrumTone::warning);
        QCOMPARE(bannerText(screen->findChild<BannerBox*>(u"conflict"_qs)->banner()),
                 (conflicts == 1 ? QStringLiteral("1 locked programme") : QStringLiteral("2 locked programmes"))
                     + QStringLiteral(": the feed changed under the lock. Click the marked programme to resolve it."));
    }
    ScreenHarness none;
    none.conflicts = 0;
    TimelineScreen* screen = none.show(QStringLiteral("tv1"));
    QVERIFY(spinUntil([&] { return gridOf(screen) != nullptr; }));
    QVERIFY(!screen->findChild<BannerBox*>(u"conflict"_qs)->banner()->isVisibleTo(screen));
}

void TestTimelineScreen::loadFailureShowsABanner()
{
    ScreenHarness h;
    h.failSchedule = true;
    TimelineScreen* screen = h.show(QStringLiteral("tv1"));
    QVERIFY(spinUntil([&] { return screen->findChild<BannerBox*>(u"error"_qs)->banner()->isVisibleTo(screen); }));
    QCOMPARE(bannerText(screen->findChild<BannerBox*>(u"error"_qs)->banner()),
             QStringLiteral("Cannot reach the server (UNAVAILABLE)."));
    QCOMPARE(screen->findChild<BannerBox*>(u"error"_qs)->banner()->tone(), VeltrumTone::danger);

    // A failed first load is not still loading: no spinner under the error, and a way to
    // try again.
    VeltrumEmpty* empty = screen->emptyState();
    QVERIFY(empty && !empty->isLoading());
    QCOMPARE(empty->message(), QStringLiteral("The schedule could not be loaded."));
    QVERIFY(empty->actionButton()->isVisibleTo(screen));
    // Cleared first, as the click starts a request that now has to succeed; the arriving grid must
    // also take the error banner down.
    h.failSchedule = false;
    QTest::mouseClick(empty->actionButton(), Qt::LeftButton);
    QVERIFY(spinUntil([&] { return gridOf(screen) != nullptr; }));
    QVERIFY(!screen->findChild<BannerBox*>(u"error"_qs)->banner()->isVisibleTo(screen));
}

void TestTimelineScreen::readOnlyUser()
{
    ScreenHarness h({console::ROLE_VIEWER});
    TimelineScreen* screen = h.show(QStringLiteral("tv1"));
    QVERIFY(spinUntil([&] { return gridOf(screen) != nullptr; }));
    QVERIFY(!screen->findChild<VeltrumButton*>(u"new"_qs));
    DayColumn* column = gridOf(screen)->column(0);
    // At 60 px per hour y = 30 is 00:30, well before News at 06:00, so the click hits empty
    // column, where a scheduler would get a new programme.
    QTest::mouseClick(column, Qt::LeftButton, {}, QPoint(column->width() / 2, 30));
    QTest::qWait(50);
    QVERIFY(!h.openSheet());
    // The command is bound for a viewer too and run() returns true; it just must not open a sheet.
    QVERIFY(h.app->context().commands->run(Cmd::newItem));
    QTest::qWait(50);
    QVERIFY(!h.openSheet());
    // A block opens the sheet, read-only.
    QTest::mouseClick(column, Qt::LeftButton, {}, QPoint(column->width() / 2, int(6.5 * 60)));
    QVERIFY(spinUntil([&] { return h.openSheet() != nullptr; }));
    QCOMPARE(h.openSheet()->title(), QStringLiteral("Programme"));
    QVERIFY(!h.openSheet()->editable());
}

void TestTimelineScreen::clicksOpenTheSheet()
{
    ScreenHarness h;
    TimelineScreen* screen = h.show(QStringLiteral("tv1"));
    QVERIFY(spinUntil([&] { return gridOf(screen) != nullptr; }));
    DayColumn* column = gridOf(screen)->column(0);
    QTest::mouseClick(column, Qt::LeftButton, {}, QPoint(column->width() / 2, 75));
    QVERIFY(spinUntil([&] { return h.openSheet() != nullptr; }));
    QCOMPARE(h.openSheet()->title(), QStringLiteral("New programme"));
    // 75 px is 01:15, already on a 15-minute slot, so the draft starts exactly 75 minutes after
    // the store's first day begins.
    QCOMPARE(h.openSheet()->draft().start, manila::fmtDateTime(h.store()->from().addSecs(75 * 60)));
    popVeltrumRoute(h.openSheet());
    // The old sheet must be gone first, or the wait after the next click would find it and pass at
    // once.
    QVERIFY(spinUntil([&] { return !h.openSheet(); }));

    // A block: its sheet opens and the block stays highlighted.
    QTest::mouseClick(column, Qt::LeftButton, {}, QPoint(column->width() / 2, int(10.5 * 60)));
    QVERIFY(spinUntil([&] { return h.openSheet() != nullptr; }));
    QCOMPARE(h.openSheet()->title(), QStringLiteral("Edit programme"));
    // 630 px is 10:30, within Special. It is the fourth programme of the day, so block 3 is the
    // one to be highlighted.
    QCOMPARE(screen->focusId(), QStringLiteral("Special"));
    QVERIFY(gridOf(screen)->column(0)->blocks().at(3).focused);
}

void TestTimelineScreen::commandsWhileShown()
{
    ScreenHarness h;
    TimelineScreen* screen = h.show(QStringLiteral("tv1"));
    QVERIFY(spinUntil([&] { return gridOf(screen) != nullptr; }));
    AppCommands* commands = h.app->context().commands;
    QVERIFY(commands->has(Cmd::newItem) && commands->has(Cmd::refresh));
    const int loads = h.api()->count(QStringLiteral("getSchedule"));
    QVERIFY(commands->run(Cmd::refresh));
    QVERIFY(spinUntil([&] { return h.api()->count(QStringLiteral("getSchedule")) == loads + 1; }));
    QVERIFY(commands->run(Cmd::newItem));
    QVERIFY(spinUntil([&] { return h.openSheet() != nullptr; }));
    QCOMPARE(h.openSheet()->title(), QStringLiteral("New programme"));
    popVeltrumRoute(h.openSheet());
    QVERIFY(spinUntil([&] { return !h.openSheet(); }));

    // Gone from the screen, the commands no longer reach it (another screen may bind its own).
    QPointer<TimelineScreen> alive(screen);
    h.app->context().navigation->go(Section::audit);
    // The QPointer turns null when the screen is destroyed. Waiting for that matters, as the
    // commands are to be tried with the screen really gone.
    QVERIFY(spinUntil([&] { return !alive; }));
    const int after = h.api()->count(QStringLiteral("getSchedule"));
    // The return values are ignored, since the screen now showing may have bound the same
    // commands; what counts is that no schedule loads and no sheet opens.
    commands->run(Cmd::refresh);
    commands->run(Cmd::newItem);
    QTest::qWait(50);
    QCOMPARE(h.api()->count(QStringLiteral("getSchedule")), after);
    QVERIFY(!h.openSheet());
}

void TestTimelineScreen::screenshots()
{
    for (const auto brightness : {VeltrumBrightness::light, VeltrumBrightness::dark}) {
        VeltrumTheme::instance()->setForcedBrightness(brightness);
        const QString suffix =
            brightness == VeltrumBrightness::light ? QStringLiteral("light") : QStringLiteral("dark");
        ScreenHarness h;
        TimelineScreen* screen = h.show(QStringLiteral("tv1"));
        QVERIFY(spinUntil([&] { return gridOf(screen) != nullptr; }));
        QTest::qWait(50);
        QVERIFY(timelinefixture::save(h.window.get(), QStringLiteral("screen-day-") + suffix));
        QTest::mouseClick(screen->findChild<VeltrumSegmented*>(u"view"_qs), Qt::LeftButton, {},
                          screen->findChild<VeltrumSegmented*>(u"view"_qs)->segmentRect(1).center());
        QVERIFY(spinUntil([&] { return gridOf(screen) && gridOf(screen)->geometry().days() == 7; }));
        QTest::qWait(50);
        QVERIFY(timelinefixture::save(h.window.get(), QStringLiteral("screen-week-") + suffix));
    }
    // The theme is one shared instance that outlives the harness; clearing the override keeps the
    // last look from leaking out of this test.
    VeltrumTheme::instance()->setForcedBrightness(std::nullopt);
}

// Widgets need a QApplication, which this main creates. The moc include below is required because
// the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(TestTimelineScreen)
#include "test_timeline_screen.moc"
