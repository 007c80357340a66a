// Two consoles side by side against the real server: a programme made in one by clicking
// an empty slot appears in the other without it doing anything, and so do its edits; a
// feed revision accepted under a locked hand edit shows as a conflict that the feed's
// version resolves.
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <functional>
#include <memory>

#include "api/session_api.h"
#include "kit/veltrum_banner.h"
#include "kit/veltrum_button.h"
#include "kit/veltrum_label.h"
#include "kit/veltrum_overlay.h"
#include "kit/veltrum_switch.h"
#include "kit/veltrum_text_field.h"
#include "state/channels_store.h"
#include "state/navigation.h"
#include "state/schedule_store.h"
#include "state/session_controller.h"
#include "state/workspace.h"
#include "state/workspace_scope.h"
#include "support/console_harness.h"
#include "support/demo_server.h"
#include "support/run_task.h"
#include "support/xmltv_document.h"
#include "ui/epg_app.h"
#include "ui/shell.h"
#include "ui/timeline/day_column.h"
#include "ui/timeline/event_sheet.h"
#include "ui/timeline/timeline_grid.h"
#include "ui/timeline/timeline_screen.h"
#include "ui/widgets/banner_box.h"
#include "ui/widgets/confirm_bar.h"

using testsupport::ConsoleHarness;
using testsupport::DemoServer;
using testsupport::spinUntil;

namespace {
TimelineScreen* timelineOf(const ConsoleHarness& c)
{
    return c.screen<TimelineScreen>();
}

// The grid of the console's timeline, once it has loaded a channel.
TimelineGrid* gridOf(const ConsoleHarness& c)
{
    TimelineScreen* screen = timelineOf(c);
    return screen ? screen->findChild<TimelineGrid*>(u"grid"_qs) : nullptr;
}

ScheduleStore* scheduleOf(const ConsoleHarness& c)
{
    return c.stores()->schedule();
}

EventSheet* sheetIn(const ConsoleHarness& c)
{
    const auto open = VeltrumOverlay::openIn(c.window());
    return open.isEmpty() ? nullptr : open.last()->findChild<EventSheet*>();
}

using BlockMatch = std::function<bool(const DayColumn::Placed&, const epg::Event&)>;

// The topmost block of the console's day that `match` takes, or null.
const DayColumn::Placed* findBlock(const ConsoleHarness& c, const BlockMatch& match)
{
    const TimelineGrid* grid = gridOf(c);
    if (!grid)
        return nullptr;
    const DayColumn* column = grid->column(0);
    const QList<DayColumn::Placed>& blocks = column->blocks();
    for (auto b = blocks.crbegin(); b != blocks.crend(); ++b)
        if (match(*b, column->eventOf(*b)))
            return &*b;
    return nullptr;
}

const DayColumn::Placed* blockTitled(const ConsoleHarness& c, const QString& title)
{
    return findBlock(c, [&](const DayColumn::Placed& b, const epg::Event&) { return b.title == title; });
}

// The blocks titled `title` in the console's day.
int blocksTitled(const ConsoleHarness& c, const QString& title)
{
    const TimelineGrid* grid = gridOf(c);
    if (!grid)
        return 0;
    int n = 0;
    for (const DayColumn::Placed& b : grid->column(0)->blocks())
        n += b.title == title;
    return n;
}

// Clicks the block that `match` takes, once no sheet is open, and returns its sheet.
EventSheet* openBlock(const ConsoleHarness& c, const BlockMatch& match)
{
    if (!spinUntil([&] { return sheetIn(c) == nullptr; }))
        return nullptr;
    const DayColumn::Placed* block = findBlock(c, match);
    if (!block)
        return nullptr;
    DayColumn* column = gridOf(c)->column(0);
    QTest::mouseClick(column, Qt::LeftButton, {}, QPoint(column->width() / 2, int(block->top + 5)));
    spinUntil([&] { return sheetIn(c) != nullptr; });
    return sheetIn(c);
}

EventSheet* openBlock(const ConsoleHarness& c, const QString& title)
{
    return openBlock(c, [&](const DayColumn::Placed& b, const epg::Event&) { return b.title == title; });
}

void retitle(EventSheet* sheet, const QString& title)
{
    QWidget* editor = sheet->field(QStringLiteral("Title (English)"))->editor();
    QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(editor, title);
}

// How long `seen` took to hold, in ms (-1: not within 5 s).
qint64 seenWithin(const std::function<bool()>& seen)
{
    QElapsedTimer t;
    t.start();
    if (!spinUntil(seen, 5000))
        return -1;
    return t.elapsed();
}

bool withinASecond(qint64 ms)
{
    return ms >= 0 && ms <= 1000;
}

// Saves the sheet; once `title` shows in `saver`, how long `watcher` took to show it too.
qint64 saveAndWatch(EventSheet* sheet, const ConsoleHarness& saver, const ConsoleHarness& watcher, const QString& title)
{
    QTest::mouseClick(sheet->actionBar()->findChild<VeltrumButton*>(u"save"_qs), Qt::LeftButton);
    if (!spinUntil([&] { return blocksTitled(saver, title) == 1; }))
        return -1;
    return seenWithin([&] { return blocksTitled(watcher, title) == 1; });
}

// Opens `channel` in the console's timeline, on today.
bool showChannel(const ConsoleHarness& c, const QString& channel)
{
    // From another section, or from the channel list of the timeline.
    if (TimelineScreen* screen = timelineOf(c))
        screen->pick(channel);
    else
        c.app()->context().navigation->go(Section::timeline, channel);
    if (!spinUntil([&] { return timelineOf(c) && scheduleOf(c)->channelId() == channel && scheduleOf(c)->loaded(); }))
        return false;
    QTest::mouseClick(timelineOf(c)->findChild<VeltrumButton*>(u"today"_qs), Qt::LeftButton);
    const QDateTime today = scheduleOf(c)->from();
    return spinUntil([&] {
        const TimelineGrid* grid = gridOf(c);
        return grid && grid->geometry().from() == today && !scheduleOf(c)->loading();
    });
}

// Moves the console's day one ahead and waits for the grid of the new day.
bool nextDay(const ConsoleHarness& c)
{
    const QDateTime from = scheduleOf(c)->from();
    QTest::mouseClick(timelineOf(c)->findChild<VeltrumButton*>(u"next"_qs), Qt::LeftButton);
    return spinUntil([&] {
        const TimelineGrid* grid = gridOf(c);
        return grid && grid->geometry().from() > from && !scheduleOf(c)->loading();
    });
}

QString conflictBannerText(const TimelineScreen* screen)
{
    VeltrumBanner* banner = screen->findChild<BannerBox*>(u"conflict"_qs)->banner();
    if (!banner->isVisibleTo(screen->window()))
        return {};
    const VeltrumLabel* label = banner->findChild<VeltrumLabel*>();
    return label ? label->text() : QString();
}
}  // namespace

class TestTimelineE2e : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void changesReachTheOtherConsole();
    void feedRevisionUnderALockIsResolvedWithTheFeed();
    void cleanupTestCase();

private:
    std::unique_ptr<DemoServer> m_server;
    std::unique_ptr<ConsoleHarness> m_first;  // a scheduler
    std::unique_ptr<ConsoleHarness> m_second;  // an owner
};

void TestTimelineE2e::initTestCase()
{
    m_server = std::make_unique<DemoServer>();
    QVERIFY2(m_server->start(), qPrintable(m_server->error()));
    m_first = std::make_unique<ConsoleHarness>(*m_server);
    m_second = std::make_unique<ConsoleHarness>(*m_server);
    QVERIFY(m_first->signInToShell(QStringLiteral("scheduler")));
    QVERIFY(m_second->signInToShell(QStringLiteral("owner")));
}

void TestTimelineE2e::cleanupTestCase()
{
    m_first.reset();
    m_second.reset();
    m_server.reset();
}

void TestTimelineE2e::changesReachTheOtherConsole()
{
    ConsoleHarness& first = *m_first;
    ConsoleHarness& second = *m_second;
    ChannelsStore* channels = first.stores()->channels();
    QVERIFY(spinUntil([&] { return channels->loaded() && !channels->channels().isEmpty(); }));
    const QString channel = QString::fromStdString(channels->channels().first().id());
    QVERIFY(showChannel(first, channel));
    QVERIFY(showChannel(second, channel));

    // An empty slot in the first console's day; days ahead of the demo feed are empty.
    int slotY = -1;
    for (int day = 0; day < 30 && slotY < 0; ++day) {
        DayColumn* column = gridOf(first)->column(0);
        for (int y = 7; y < 1440 && slotY < 0; y += 15)
            if (column->blockAt(QPointF(column->width() / 2.0, y)) < 0)
                slotY = y;
        if (slotY >= 0)
            break;
        QVERIFY(nextDay(first));
        QVERIFY(nextDay(second));
    }
    QVERIFY(slotY >= 0);
    QCOMPARE(gridOf(second)->geometry().from(), scheduleOf(first)->from());

    // The first creates a programme by clicking the slot.
    DayColumn* column = gridOf(first)->column(0);
    QTest::mouseClick(column, Qt::LeftButton, {}, QPoint(column->width() / 2, slotY));
    QVERIFY(spinUntil([&] { return sheetIn(first) != nullptr; }));
    EventSheet* sheet = sheetIn(first);
    QCOMPARE(sheet->title(), QStringLiteral("New programme"));
    QTest::keyClicks(sheet->field(QStringLiteral("Title (English)"))->editor(), QStringLiteral("Two Consoles"));
    // Unlocked for now; it is locked below with the Lock button.
    QTest::mouseClick(sheet->findChild<VeltrumSwitch*>(u"lockNew"_qs), Qt::LeftButton);
    QVERIFY(!sheet->draft().lockNew);
    const qint64 created = saveAndWatch(sheet, first, second, QStringLiteral("Two Consoles"));
    QVERIFY2(withinASecond(created), qPrintable(QString::number(created)));

    // The first edits it: the second sees the new title.
    sheet = openBlock(first, QStringLiteral("Two Consoles"));
    QVERIFY(sheet);
    QCOMPARE(sheet->title(), QStringLiteral("Edit programme"));
    QTest::keyClicks(sheet->field(QStringLiteral("Title (English)"))->editor(), QStringLiteral(" Live"));
    const qint64 edited = saveAndWatch(sheet, first, second, QStringLiteral("Two Consoles Live"));
    QVERIFY2(withinASecond(edited), qPrintable(QString::number(edited)));

    // The first locks it: the second sees the padlock.
    sheet = openBlock(first, QStringLiteral("Two Consoles Live"));
    QVERIFY(sheet && sheet->actionBar()->findChild<VeltrumButton*>(u"lock"_qs));
    QCOMPARE(sheet->actionBar()->findChild<VeltrumButton*>(u"lock"_qs)->label(), QStringLiteral("Lock"));
    QTest::mouseClick(sheet->actionBar()->findChild<VeltrumButton*>(u"lock"_qs), Qt::LeftButton);
    const auto lockedIn = [](const ConsoleHarness& c) {
        const DayColumn::Placed* b = blockTitled(c, QStringLiteral("Two Consoles Live"));
        return b && b->locked;
    };
    const qint64 locked = seenWithin([&] { return lockedIn(second); });
    QVERIFY2(withinASecond(locked), qPrintable(QString::number(locked)));

    // Both open it; the second saves first, so the first's copy is stale.
    QVERIFY(spinUntil([&] { return lockedIn(first); }));
    EventSheet* stale = openBlock(first, QStringLiteral("Two Consoles Live"));
    QVERIFY(stale);
    EventSheet* other = openBlock(second, QStringLiteral("Two Consoles Live"));
    QVERIFY(other);
    QTest::keyClicks(other->field(QStringLiteral("Title (English)"))->editor(), QStringLiteral(" Again"));
    QTest::mouseClick(other->actionBar()->findChild<VeltrumButton*>(u"save"_qs), Qt::LeftButton);
    QVERIFY(spinUntil([&] { return blocksTitled(first, QStringLiteral("Two Consoles Live Again")) == 1; }));
    QTest::keyClicks(stale->field(QStringLiteral("Series"))->editor(), QStringLiteral("Stale"));
    QTest::mouseClick(stale->actionBar()->findChild<VeltrumButton*>(u"save"_qs), Qt::LeftButton);
    VeltrumButton* reload = first.buttonOnTop(QStringLiteral("Reload"));
    QVERIFY(reload);
    bool titled = false;
    for (VeltrumLabel* label : VeltrumOverlay::openIn(first.window()).last()->findChildren<VeltrumLabel*>())
        titled = titled || label->text() == QStringLiteral("Changed by someone else");
    QVERIFY(titled);
    QTest::mouseClick(reload, Qt::LeftButton);
    // The first shows the second's version, and its own stale edit was not saved.
    sheet = openBlock(first, QStringLiteral("Two Consoles Live Again"));
    QVERIFY(sheet);
    QCOMPARE(sheet->draft().series, QString());
    QTest::mouseClick(sheet->actionBar()->findChild<VeltrumButton*>(u"cancel"_qs), Qt::LeftButton);
}

void TestTimelineE2e::feedRevisionUnderALockIsResolvedWithTheFeed()
{
    // A channel in review mode, so the revision waits for someone to accept it.
    const QString channel = QStringLiteral("kusina");
    ConsoleHarness& first = *m_first;
    QVERIFY(showChannel(first, channel));
    // Two days ahead, where one changed programme is a small part of what is about to air.
    QVERIFY(nextDay(first));
    QVERIFY(nextDay(first));
    const qint64 day = scheduleOf(first)->from().toSecsSinceEpoch();
    const DayColumn::Placed* target = findBlock(first, [&](const DayColumn::Placed& b, const epg::Event&) {
        return b.layer == epg::LAYER_FEED && b.height >= 30 && b.startSecs >= day + 6 * 3600
               && b.endSecs <= day + 22 * 3600;
    });
    QVERIFY(target);
    const epg::Event programme = gridOf(first)->column(0)->eventOf(*target);
    const auto isProgramme = [&](const DayColumn::Placed&, const epg::Event& e) { return e.id() == programme.id(); };

    // The channel's whole feed as the server has it. Read before the hand edit goes over
    // the programme: a feed programme covered completely is left out of the schedule.
    SessionApi* api = first.app()->context().session->workspace()->api();
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const epg::GetScheduleResponse schedule = run(api->getSchedule(channel, now, now.addDays(16)));
    QList<epg::Event> feed;
    for (const epg::Event& e : schedule.events())
        if (e.layer() == epg::LAYER_FEED)
            feed.append(e);
    const auto changed =
        std::find_if(feed.begin(), feed.end(), [&](const epg::Event& e) { return e.id() == programme.id(); });
    QVERIFY(changed != feed.end());

    // The first lays a locked hand edit over it: saving a feed programme does that.
    EventSheet* sheet = openBlock(first, isProgramme);
    QVERIFY(sheet);
    QVERIFY(sheet->findChild<QWidget*>(u"layerBanner"_qs) && sheet->findChild<VeltrumSwitch*>(u"lockNew"_qs)
            && sheet->draft().lockNew);
    retitle(sheet, QStringLiteral("Held by hand"));
    QTest::mouseClick(sheet->actionBar()->findChild<VeltrumButton*>(u"save"_qs), Qt::LeftButton);
    QVERIFY(spinUntil([&] {
        const DayColumn::Placed* b = blockTitled(first, QStringLiteral("Held by hand"));
        return b && b->layer == epg::LAYER_OVERRIDE && b->locked && !b->conflict;
    }));

    // The feed changes that programme; the revision waits until accepted.
    (*changed->mutable_title())["en"] = "Changed by the feed";
    QTemporaryDir dir;
    QFile file(dir.filePath(QStringLiteral("kusina.xml")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(testsupport::xmltvDocument(feed, channel));
    file.close();
    QString out;
    QCOMPARE(m_server->admin({QStringLiteral("revise"), channel, file.fileName()}, &out), 0);
    const auto stored =
        QRegularExpression(QStringLiteral("^revision (\\d+) pending: \\d+ programmes, 0 added, 1 changed, "
                                          "0 removed; checks passed$"),
                           QRegularExpression::MultilineOption)
            .match(out);
    QVERIFY2(stored.hasMatch(), qPrintable(out));
    const qint64 revisionId = stored.captured(1).toLongLong();
    const QList<epg::Revision> pending = run(api->listRevisions(channel, epg::REVISION_STATUS_PENDING));
    const auto revision =
        std::find_if(pending.begin(), pending.end(), [&](const epg::Revision& r) { return r.id() == revisionId; });
    QVERIFY(revision != pending.end());
    QCOMPARE(run(api->accept(revisionId, revision->version())).status(), epg::REVISION_STATUS_ACCEPTED);

    // The first console shows the conflict by itself: the mark on the block and the banner.
    TimelineScreen* screen = timelineOf(first);
    const qint64 flagged = seenWithin([&] {
        const DayColumn::Placed* b = blockTitled(first, QStringLiteral("Held by hand"));
        return b && b->conflict && conflictBannerText(screen).startsWith(QStringLiteral("1 locked programme:"));
    });
    QVERIFY2(withinASecond(flagged), qPrintable(QString::number(flagged)));

    // "Use the feed", confirmed: the hand edit goes and the feed's new version shows.
    sheet = openBlock(first, QStringLiteral("Held by hand"));
    QVERIFY(sheet && sheet->findChild<QWidget*>(u"conflictBox"_qs) && sheet->findChild<VeltrumButton*>(u"useFeed"_qs));
    QTest::mouseClick(sheet->findChild<VeltrumButton*>(u"useFeed"_qs), Qt::LeftButton);
    QVERIFY(sheet->findChild<ConfirmBar*>(u"confirm"_qs)->isVisibleTo(sheet));
    QCOMPARE(sheet->findChild<ConfirmBar*>(u"confirm"_qs)->actionButton()->label(), QStringLiteral("Use the feed"));
    QTest::mouseClick(sheet->findChild<ConfirmBar*>(u"confirm"_qs)->actionButton(), Qt::LeftButton);
    QVERIFY(spinUntil([&] { return sheetIn(first) == nullptr; }));
    QVERIFY(spinUntil([&] {
        const DayColumn::Placed* b = findBlock(first, isProgramme);
        return b && b->title == QStringLiteral("Changed by the feed")
               && !blockTitled(first, QStringLiteral("Held by hand")) && conflictBannerText(screen).isEmpty();
    }));
    QCOMPARE(scheduleOf(first)->conflicts(), 0);
}

QTEST_MAIN(TestTimelineE2e)
#include "test_timeline_e2e.moc"
