// The console against the real server: a weekly pattern made in the editor shows its
// programmes on the timeline, and a CSV file dropped onto the window (through the
// window's own drag-and-drop delivery) is previewed, committed as a batch whose
// programmes reach the timeline, and reverted. Pictures of both sections, light and dark.
#include <QDragEnterEvent>
#include <QFile>
#include <QMimeData>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>

#include "kit/veltrum_button.h"
#include "kit/veltrum_text_field.h"
#include "state/channels_store.h"
#include "state/import_store.h"
#include "state/patterns_store.h"
#include "state/schedule_store.h"
#include "state/workspace_scope.h"
#include "support/console_harness.h"
#include "support/demo_server.h"
#include "support/run_task.h"
#include "ui/import/import_screen.h"
#include "ui/patterns/pattern_editor.h"
#include "ui/patterns/patterns_screen.h"
#include "ui/patterns/rule_card.h"
#include "ui/widgets/confirm_bar.h"
#include "util/int64.h"
#include "util/manila.h"

using testsupport::ConsoleHarness;
using testsupport::DemoServer;
using testsupport::spinUntil;

namespace {
void type(VeltrumTextField* field, const QString& text)
{
    QWidget* editor = field->editor();
    QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(editor, Qt::Key_Backspace);
    QTest::keyClicks(editor, text);
}

// Shows the timeline of `channel` for tomorrow, once its first load has ended.
bool showTomorrow(ConsoleHarness& c, const QString& channel)
{
    ScheduleStore* schedule = c.stores()->schedule();
    if (!c.go(Section::timeline, channel,
              [&] { return schedule->channelId() == channel && schedule->loaded() && !schedule->loading(); }))
        return false;
    run(schedule->today());
    run(schedule->shift(1));
    return true;
}

// Whether the schedule the store holds has a programme titled `title`.
bool scheduleHas(const ConsoleHarness& c, const QString& title)
{
    for (const epg::Event& e : c.stores()->schedule()->events())
        for (const auto& [language, text] : e.title())
            if (QString::fromStdString(text) == title)
                return true;
    return false;
}

// Drags `path` over the window at `at` and drops it there: the events go to the window,
// whose widget layer finds the widget under the point, as with a drag from a file manager.
bool dropFile(QWidget* window, QPoint at, const QString& path)
{
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(path)});
    QWindow* handle = window->windowHandle();
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(handle, &enter);
    QDragMoveEvent move(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(handle, &move);
    QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(handle, &drop);
    return drop.isAccepted();
}
}  // namespace

class TestPatternsE2e : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void weeklyPatternReachesTheTimeline();
    void droppedCsvIsImportedAndReverted();
    void cleanupTestCase() { m_server.reset(); }

private:
    std::unique_ptr<DemoServer> m_server;
    QString m_channel;
    QString m_pictures;
};

void TestPatternsE2e::initTestCase()
{
    m_server = std::make_unique<DemoServer>();
    QVERIFY2(m_server->start(), qPrintable(m_server->error()));
    m_pictures = qEnvironmentVariable("TAVREL_BINARY_DIR") + QStringLiteral("/e2e-screenshots/patterns");
}

void TestPatternsE2e::weeklyPatternReachesTheTimeline()
{
    ConsoleHarness c(*m_server, {.screenshotDir = m_pictures, .pictures = QStringLiteral("patterns")});
    QVERIFY(c.signInToShell(QStringLiteral("scheduler")));
    m_channel = QString::fromStdString(c.stores()->channels()->channels().first().id());

    const auto editorOf = [](const PatternsScreen* screen) {
        return screen ? screen->findChild<PatternEditor*>(u"editor"_qs) : nullptr;
    };
    QVERIFY(c.go(Section::patterns, m_channel, [&] { return editorOf(c.screen<PatternsScreen>()) != nullptr; }));
    PatternsScreen* screen = c.screen<PatternsScreen>();
    screen->newPattern();
    PatternEditor* editor = editorOf(screen);
    QVERIFY(editor && editor->isNew());
    type(editor->findChild<VeltrumTextField*>(u"label"_qs), QStringLiteral("End-to-end week"));
    QTest::mouseClick(editor->findChild<VeltrumButton*>(u"addRule"_qs), Qt::LeftButton);
    auto card = editor->findChild<RuleCard*>(u"rule"_qs);
    // Every day at 03:00 for 40 minutes, so tomorrow has one whatever the day.
    QTest::mouseClick(card->findChild<VeltrumButton*>(u"day6"_qs), Qt::LeftButton);
    QTest::mouseClick(card->findChild<VeltrumButton*>(u"day7"_qs), Qt::LeftButton);
    type(card->findChild<VeltrumTextField*>(u"start"_qs), QStringLiteral("03:00"));
    type(card->findChild<VeltrumTextField*>(u"duration"_qs), QStringLiteral("40"));
    type(card->findChild<VeltrumTextField*>(u"title"_qs), QStringLiteral("Pattern Made End To End"));
    QVERIFY(editor->problems().isEmpty());
    QTest::mouseClick(editor->findChild<VeltrumButton*>(u"save"_qs), Qt::LeftButton);
    QVERIFY(spinUntil([&] { return editorOf(screen) && !editorOf(screen)->isNew(); }));
    QVERIFY(c.picture(QStringLiteral("patterns")));

    // The server lays the pattern's programmes into the coming days.
    QVERIFY(showTomorrow(c, m_channel));
    QVERIFY(spinUntil([&] { return scheduleHas(c, QStringLiteral("Pattern Made End To End")); }));
}

void TestPatternsE2e::droppedCsvIsImportedAndReverted()
{
    ConsoleHarness c(*m_server, {.screenshotDir = m_pictures, .pictures = QStringLiteral("patterns")});
    QVERIFY(c.signInToShell(QStringLiteral("scheduler")));
    const QString channel = QString::fromStdString(c.stores()->channels()->channels().last().id());
    QVERIFY(c.go(Section::import, {}, [&] { return c.screen<ImportScreen>() != nullptr; }));
    ImportScreen* screen = c.screen<ImportScreen>();
    ImportStore* store = c.stores()->imports();

    // The server's template header, with two programmes tomorrow on a demo channel.
    const QString templ = run(store->templateText());
    const QString header = templ.section(QLatin1Char('\n'), 0, 0).trimmed();
    const QStringList columns = header.split(QLatin1Char(','));
    const QString tomorrow = manila::fmtDate(QDateTime::currentDateTimeUtc().addDays(1));
    const auto rowOf = [&](const QString& start, const QString& title) {
        QStringList cells;
        for (const QString& column : columns) {
            const QString name = column.trimmed().toLower();
            cells << (name == QLatin1String("channel_id") ? channel
                      : name == QLatin1String("date")     ? tomorrow
                      : name == QLatin1String("start")    ? start
                      : name == QLatin1String("duration") ? QStringLiteral("30")
                      : name == QLatin1String("title")    ? title
                                                          : QString());
        }
        return cells.join(QLatin1Char(','));
    };
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("end-to-end.csv"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write((header + u'\n' + rowOf(QStringLiteral("04:00"), QStringLiteral("Imported End To End")) + u'\n'
                + rowOf(QStringLiteral("04:30"), QStringLiteral("Imported Second")) + u'\n')
                   .toUtf8());
    file.close();

    // Dropped on the middle of the window.
    QVERIFY(dropFile(c.window(), c.window()->rect().center(), path));
    QVERIFY(spinUntil([&] { return store->preview() != nullptr; }));
    QCOMPARE(store->preview()->good(), 2);
    auto commit = screen->findChild<VeltrumButton*>(u"commit"_qs);
    QVERIFY(spinUntil([&] { return commit->isEnabled(); }));
    QVERIFY(c.picture(QStringLiteral("import")));

    QTest::mouseClick(commit, Qt::LeftButton);
    QTest::mouseClick(screen->findChild<ConfirmBar*>(u"commitConfirm"_qs)->actionButton(), Qt::LeftButton);
    QVERIFY(spinUntil([&] { return !store->batches().isEmpty() && !store->committing() && !store->preview(); }));
    const epg::ImportBatch batch = store->batches().first();
    QCOMPARE(batch.event_count(), 2);
    QCOMPARE(QString::fromStdString(batch.file_name()), QStringLiteral("end-to-end.csv"));

    // Its programmes are in the guide.
    QVERIFY(showTomorrow(c, channel));
    QVERIFY(spinUntil([&] { return scheduleHas(c, QStringLiteral("Imported End To End")); }));

    // Reverted from the batch list (the newest batch is the first card): gone again.
    const auto firstCard = [&]() -> QWidget* {
        auto screen = c.screen<ImportScreen>();
        return screen ? screen->findChild<QWidget*>(u"batch"_qs) : nullptr;
    };
    QVERIFY(c.go(Section::import, {}, [&] { return firstCard() != nullptr; }));
    QTest::mouseClick(firstCard()->findChild<VeltrumButton*>(u"revert"_qs), Qt::LeftButton);
    auto confirm = firstCard()->findChild<ConfirmBar*>(u"confirm"_qs);
    QVERIFY(confirm);
    QTest::mouseClick(confirm->actionButton(), Qt::LeftButton);
    QVERIFY(spinUntil([&] { return store->batches().first().reverted(); }));
    QVERIFY(showTomorrow(c, channel));
    QVERIFY(!scheduleHas(c, QStringLiteral("Imported End To End")));
}

QTEST_MAIN(TestPatternsE2e)
#include "test_patterns_e2e.moc"
