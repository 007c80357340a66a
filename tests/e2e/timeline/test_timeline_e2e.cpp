// Two consoles side by side against the real server: a programme made in one by clicking
// an empty slot appears in the other without it doing anything, and so do its edits.
#include <QElapsedTimer>
#include <QTest>

#include "kit/veltrum_button.h"
#include "kit/veltrum_label.h"
#include "kit/veltrum_overlay.h"
#include "kit/veltrum_switch.h"
#include "kit/veltrum_text_field.h"
#include "state/channels_store.h"
#include "state/navigation.h"
#include "state/schedule_store.h"
#include "state/workspace_scope.h"
#include "support/console_harness.h"
#include "support/demo_server.h"
#include "ui/epg_app.h"
#include "ui/shell.h"
#include "ui/timeline/day_column.h"
#include "ui/timeline/event_sheet.h"
#include "ui/timeline/timeline_grid.h"
#include "ui/timeline/timeline_screen.h"

using testsupport::ConsoleHarness;
using testsupport::DemoServer;
using testsupport::spinUntil;

namespace {
TimelineScreen* timelineOf(const ConsoleHarness& c)
{
    Shell* shell = c.shell();
    return shell ? qobject_cast<TimelineScreen*>(shell->screen()) : nullptr;
}

EventSheet* sheetIn(const ConsoleHarness& c)
{
    const auto open = VeltrumOverlay::openIn(c.window());
    return open.isEmpty() ? nullptr : open.last()->findChild<EventSheet*>();
}

// The blocks titled `title` in the console's grid.
int blocksTitled(const ConsoleHarness& c, const QString& title)
{
    TimelineScreen* screen = timelineOf(c);
    if (!screen || !screen->grid())
        return 0;
    int n = 0;
    for (const DayColumn::Placed& b : screen->grid()->column(0)->blocks())
        n += b.title == title;
    return n;
}

const DayColumn::Placed* blockTitled(const ConsoleHarness& c, const QString& title)
{
    TimelineScreen* screen = timelineOf(c);
    if (!screen || !screen->grid())
        return nullptr;
    for (const DayColumn::Placed& b : screen->grid()->column(0)->blocks())
        if (b.title == title)
            return &b;
    return nullptr;
}

// Clicks the block titled `title` and returns its sheet.
EventSheet* openBlock(const ConsoleHarness& c, const QString& title)
{
    const DayColumn::Placed* block = blockTitled(c, title);
    if (!block)
        return nullptr;
    DayColumn* column = timelineOf(c)->grid()->column(0);
    QTest::mouseClick(column, Qt::LeftButton, {}, QPoint(column->width() / 2, int(block->top + 5)));
    spinUntil([&] { return sheetIn(c) != nullptr; });
    return sheetIn(c);
}

// The button labelled `label` on the surface on top, once it has opened.
VeltrumButton* buttonOnTop(const ConsoleHarness& c, const QString& label)
{
    VeltrumButton* found = nullptr;
    spinUntil([&] {
        const auto open = VeltrumOverlay::openIn(c.window());
        if (open.isEmpty() || open.last()->panel()->graphicsEffect())
            return false;
        for (VeltrumButton* b : open.last()->findChildren<VeltrumButton*>())
            if (b->label() == label)
                found = b;
        return found != nullptr;
    });
    return found;
}

// Waits for the change to show in `c` and returns how long it took, in ms (-1: never).
qint64 seenWithin(const std::function<bool()>& seen)
{
    QElapsedTimer t;
    t.start();
    if (!spinUntil(seen, 5000))
        return -1;
    return t.elapsed();
}
}  // namespace

class TestTimelineE2e : public QObject {
    Q_OBJECT
private slots:
    void changesReachTheOtherConsole();
};

void TestTimelineE2e::changesReachTheOtherConsole()
{
    DemoServer server;
    QVERIFY2(server.start(), qPrintable(server.error()));
    ConsoleHarness first(server);
    ConsoleHarness second(server);
    QVERIFY(first.signIn(QStringLiteral("scheduler"), DemoServer::password));
    QVERIFY(second.signIn(QStringLiteral("owner"), DemoServer::password));
    QVERIFY(spinUntil([&] { return first.shell() && second.shell(); }));

    ChannelsStore* channels = first.app()->context().stores->channels();
    QVERIFY(spinUntil([&] { return channels->loaded() && !channels->channels().isEmpty(); }));
    const QString channel = QString::fromStdString(channels->channels().first().id());
    for (ConsoleHarness* c : {&first, &second}) {
        c->app()->context().navigation->go(Section::timeline, channel);
        QVERIFY(spinUntil([&] { return timelineOf(*c) && timelineOf(*c)->grid(); }));
    }

    // An empty slot in the first console's day; days ahead of the demo feed are empty.
    TimelineScreen* screen = timelineOf(first);
    int slotY = -1;
    for (int day = 0; day < 30 && slotY < 0; ++day) {
        DayColumn* column = screen->grid()->column(0);
        for (int y = 7; y < 1440 && slotY < 0; y += 15)
            if (column->blockAt(QPointF(column->width() / 2.0, y)) < 0)
                slotY = y;
        if (slotY >= 0)
            break;
        const QDateTime from = first.app()->context().stores->schedule()->from();
        QTest::mouseClick(screen->nextButton(), Qt::LeftButton);
        QVERIFY(spinUntil([&] { return screen->grid() && screen->grid()->geometry().from() > from; }));
        // The second console shows the same day.
        QTest::mouseClick(timelineOf(second)->nextButton(), Qt::LeftButton);
    }
    QVERIFY(slotY >= 0);
    const QDateTime day = first.app()->context().stores->schedule()->from();
    QVERIFY(spinUntil([&] { return timelineOf(second)->grid()->geometry().from() == day; }));

    // The first creates a programme by clicking the slot.
    DayColumn* column = screen->grid()->column(0);
    QTest::mouseClick(column, Qt::LeftButton, {}, QPoint(column->width() / 2, slotY));
    QVERIFY(spinUntil([&] { return sheetIn(first) != nullptr; }));
    EventSheet* sheet = sheetIn(first);
    QCOMPARE(sheet->title(), QStringLiteral("New programme"));
    QTest::keyClicks(sheet->field(QStringLiteral("Title (English)"))->editor(), QStringLiteral("Two Consoles"));
    // Unlocked for now; it is locked below with the Lock button.
    QTest::mouseClick(sheet->lockSwitch(), Qt::LeftButton);
    QVERIFY(!sheet->draft().lockNew);
    QTest::mouseClick(sheet->saveButton(), Qt::LeftButton);
    QVERIFY(spinUntil([&] { return blocksTitled(first, QStringLiteral("Two Consoles")) == 1; }));
    const qint64 created = seenWithin([&] { return blocksTitled(second, QStringLiteral("Two Consoles")) == 1; });
    QVERIFY2(created >= 0 && created <= 1000, qPrintable(QString::number(created)));

    // The first edits it: the second sees the new title.
    QVERIFY(spinUntil([&] { return sheetIn(first) == nullptr; }));
    sheet = openBlock(first, QStringLiteral("Two Consoles"));
    QVERIFY(sheet);
    QCOMPARE(sheet->title(), QStringLiteral("Edit programme"));
    QTest::keyClicks(sheet->field(QStringLiteral("Title (English)"))->editor(), QStringLiteral(" Live"));
    QTest::mouseClick(sheet->saveButton(), Qt::LeftButton);
    QVERIFY(spinUntil([&] { return blocksTitled(first, QStringLiteral("Two Consoles Live")) == 1; }));
    const qint64 edited = seenWithin([&] { return blocksTitled(second, QStringLiteral("Two Consoles Live")) == 1; });
    QVERIFY2(edited >= 0 && edited <= 1000, qPrintable(QString::number(edited)));

    // The first locks it: the second sees the padlock.
    QVERIFY(spinUntil([&] { return sheetIn(first) == nullptr; }));
    sheet = openBlock(first, QStringLiteral("Two Consoles Live"));
    QVERIFY(sheet && sheet->lockButton());
    QCOMPARE(sheet->lockButton()->label(), QStringLiteral("Lock"));
    QTest::mouseClick(sheet->lockButton(), Qt::LeftButton);
    const qint64 locked = seenWithin([&] {
        const DayColumn::Placed* b = blockTitled(second, QStringLiteral("Two Consoles Live"));
        return b && b->locked;
    });
    QVERIFY2(locked >= 0 && locked <= 1000, qPrintable(QString::number(locked)));

    // Both open it; the second saves first, so the first's copy is stale.
    QVERIFY(spinUntil([&] { return sheetIn(first) == nullptr; }));
    QVERIFY(spinUntil([&] {
        const DayColumn::Placed* b = blockTitled(first, QStringLiteral("Two Consoles Live"));
        return b && b->locked;
    }));
    EventSheet* stale = openBlock(first, QStringLiteral("Two Consoles Live"));
    QVERIFY(stale);
    EventSheet* other = openBlock(second, QStringLiteral("Two Consoles Live"));
    QVERIFY(other);
    QTest::keyClicks(other->field(QStringLiteral("Title (English)"))->editor(), QStringLiteral(" Again"));
    QTest::mouseClick(other->saveButton(), Qt::LeftButton);
    QVERIFY(spinUntil([&] { return blocksTitled(first, QStringLiteral("Two Consoles Live Again")) == 1; }));
    QTest::keyClicks(stale->field(QStringLiteral("Series"))->editor(), QStringLiteral("Stale"));
    QTest::mouseClick(stale->saveButton(), Qt::LeftButton);
    VeltrumButton* reload = buttonOnTop(first, QStringLiteral("Reload"));
    QVERIFY(reload);
    bool titled = false;
    for (VeltrumLabel* label : VeltrumOverlay::openIn(first.window()).last()->findChildren<VeltrumLabel*>())
        titled = titled || label->text() == QStringLiteral("Changed by someone else");
    QVERIFY(titled);
    QTest::mouseClick(reload, Qt::LeftButton);
    QVERIFY(spinUntil([&] { return sheetIn(first) == nullptr; }));
    // The first shows the second's version, and its own stale edit was not saved.
    sheet = openBlock(first, QStringLiteral("Two Consoles Live Again"));
    QVERIFY(sheet);
    QCOMPARE(sheet->draft().series, QString());
}

QTEST_MAIN(TestTimelineE2e)
#include "test_timeline_e2e.moc"
