// The import screen inside the shell, over the fake server: the local check, the
// preview, commit, revert and files dropped onto the window.

#include <QDragEnterEvent>
#include <QFile>
#include <QMimeData>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>

#include "kit/veltrum_badge.h"
#include "kit/veltrum_nav_bar.h"
#include "state/app_commands.h"
#include "kit/veltrum_sidebar.h"
#include "kit/veltrum_switch.h"
#include "kit/veltrum_table.h"
#include "kit/veltrum_theme.h"
#include "state/import_store.h"
#include "state/workspace_scope.h"
#include "support/ui_pictures.h"
#include "ui/import/batches_pane.h"
#include "ui/import/drop_area.h"
#include "ui/import/import_screen.h"
#include "ui/patterns/section_harness.h"
#include "ui/widgets/confirm_bar.h"
#include "support/run_task.h"
#include "util/int64.h"

namespace {
// A header with the title column and one data row, which gets past the local check, so the screen
// goes on to call importPreview. The previews the tests answer with carry their own rows, so the
// News row here does not have to match them.
const QByteArray kGoodCsv = "channel_id,date,start,end,title\ntv1,2026-11-18,06:00,07:00,News\n";

epg::ImportRow importRow(int line, const char* channel, const char* title, const char* error = "",
                         const char* overlap = "")
{
    epg::ImportRow r;
    r.set_line(line);
    r.mutable_event()->set_channel_id(channel);
    (*r.mutable_event()->mutable_title())["en"] = title;
    r.mutable_event()->mutable_start()->set_seconds(1'795'000'000 + line * 3600);
    r.mutable_event()->mutable_end()->set_seconds(1'795'000'000 + line * 3600 + 1800);
    r.set_error(error);
    r.set_overlap(overlap);
    return r;
}

// Rows of two channels; tv2 has only rows with errors.
epg::ImportPreview preview(bool committable = true)
{
    epg::ImportPreview p;
    p.set_file_name("week.csv");
    p.set_sha256("0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef");
    *p.add_rows() = importRow(2, "tv1", "News");
    *p.add_rows() = importRow(3, "tv1", "Cartoons", "", "News 06:00-07:00");
    *p.add_rows() = importRow(4, "tv2", "Movie", "No channel tv2 in this file's week.");
    p.set_good(2);
    p.set_bad(1);
    p.set_committable(committable);
    return p;
}

// The event count 12 and version 2 are the same for every batch made here. The commit and revert
// tests rely on both: 12 appears in the sentences they compare, and 2 is the version the revert
// call must send.
epg::ImportBatch batch(const char* id, std::initializer_list<const char*> channels, bool reverted = false)
{
    epg::ImportBatch b;
    b.set_id(id);
    b.set_file_name("week.csv");
    b.set_created_by("ana");
    b.set_event_count(12);
    for (const char* c : channels)
        b.add_channel_ids(c);
    b.set_reverted(reverted);
    b.set_version(2);
    return b;
}

// Plays the server's batch list on top of the signed-in shell. The handler reads `batches` when a
// call arrives, so a test sets the list before open() and changes it before resolving the commit
// or revert that makes the screen list again.
struct ImportHarness : SectionHarness {
    QList<epg::ImportBatch> batches;
    explicit ImportHarness(QList<console::Role> roles = {console::ROLE_SCHEDULER})
        : SectionHarness(roles)
    {
        // The base constructor has already started the app and signed in when this is set. Until
        // then `calls` is empty, and the base leaves any call other than its own listChannels
        // waiting.
        calls = [this](FakeCall& call) {
            if (call.name == QLatin1String("listBatches")) {
                call.resolve(batches);
                return true;
            }
            // Previews, commits and reverts stay pending, so a test can look at the screen while a
            // call is under way and then resolve or fail it through waitFor().
            return false;
        };
    }
    // Waits for the screen and then for the store to report its batches loaded, so a test does not
    // start in the middle of the first listing.
    ImportScreen* open()
    {
        auto screen = show<ImportScreen>(Section::import);
        spinUntil([&] { return store()->loaded(); });
        return screen;
    }
    ImportStore* store() const { return app->context().stores->imports(); }
};

DropArea* dropArea(const ImportScreen* screen)
{
    return part<DropArea>(screen, u"dropArea"_qs);
}
ConfirmBar* commitConfirm(const ImportScreen* screen)
{
    return part<ConfirmBar>(screen, u"commitConfirm"_qs);
}
// The local check's problems, one banner each, in order.
QList<VeltrumBanner*> problemBanners(const ImportScreen* screen)
{
    // The search goes by object name and finds hidden widgets too. An empty list therefore means
    // the banners are gone, not merely hidden.
    return screen->findChildren<VeltrumBanner*>(u"problem"_qs);
}
// The batch cards, in list order: the pane builds them all again when one changes.
QList<QWidget*> batchCards(const QWidget* screenOrPane)
{
    return screenOrPane->findChildren<QWidget*>(u"batch"_qs);
}

// Drags `urls` (or text) over `target` and drops them, as the platform's drag does: the
// events go to the window, whose widget layer finds the widget under the point.
bool dragAndDrop(QWidget* window, QWidget* target, QMimeData* dropped)
{
    // Takes ownership of `dropped`, so it is freed on the early return as well. The events hold
    // just a pointer to it, and sendEvent delivers before it returns, so the data outlives all
    // three events.
    const std::unique_ptr<QMimeData> data(dropped);
    QWindow* handle = window->windowHandle();
    // A widget has no window handle until its native window has been created; without one there is
    // nothing to send the events to.
    if (!handle)
        return false;
    const QPointF at = target->mapTo(window, target->rect().center());
    // The order matters: Qt's widget layer chooses the receiving widget on enter and move, and a
    // drop with no enter before it has no receiver.
    QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(handle, &enter);
    QDragMoveEvent move(at.toPoint(), Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(handle, &move);
    QDropEvent drop(at, Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(handle, &drop);
    // False means a refused drop, but also a missing window handle, so the tests pair it with a
    // check of the banner text or of the call count.
    return drop.isAccepted();
}

QMimeData* filesData(const QStringList& paths)
{
    // The caller gets a bare pointer and must hand it to dragAndDrop(), which deletes it.
    auto data = new QMimeData;
    QList<QUrl> urls;
    for (const QString& p : paths)
        urls.append(QUrl::fromLocalFile(p));
    data->setUrls(urls);
    return data;
}
}  // namespace

// QTest runs these slots in the order declared. Each one builds its own harness, so batches,
// queued files and pending calls do not carry over; the forced theme brightness is process-wide,
// and pictures() puts it back at its end.
class TestImportScreen : public QObject {
    Q_OBJECT
private slots:
    void localProblemsNeverReachTheServer();
    void previewWithErrors();
    void commitAndRevert();
    void secondFileDuringACommit();
    void largePreviewListsRowsByLine();
    void drops();
    void readOnlyUser();
    void pictures();
};

void TestImportScreen::localProblemsNeverReachTheServer()
{
    ImportHarness h;
    ImportScreen* screen = h.open();
    QVERIFY(dropArea(screen)->isVisibleTo(screen));
    QCOMPARE(dropArea(screen)->headline(), QStringLiteral("Drop a CSV file here, or use \"Choose CSV…\""));
    // The file has to be queued before the button is pressed, because the scripted dialog takes
    // the front of the queue the moment it is asked. This one lacks the title column, which the
    // local check reports without a call to the server.
    h.fileService->picks.push_back(
        PickedFile{QStringLiteral("bad.csv"), "channel_id,date,start,end\ntv1,2026-11-18,06:00,07:00\n"});
    press(button(screen, u"choose"_qs));
    QVERIFY(spinUntil([&] { return problemBanners(screen).size() == 1; }));
    QCOMPARE(bannerText(problemBanners(screen).at(0)), QStringLiteral("The header has no \"title\" column."));
    QCOMPARE(part<VeltrumNavBar>(screen, u"navBar"_qs)->subtitleLabel()->text(), QStringLiteral("bad.csv"));
    QVERIFY(!dropArea(screen)->isVisibleTo(screen));
    QCOMPARE(h.api()->count(QStringLiteral("importPreview")), 0);

    // Cancelling the dialog changes nothing; Discard goes back to the start.
    press(button(screen, u"choose"_qs));
    // The queue is empty by now, so the file service answers with no file, as a cancelled dialog
    // does. Nothing on the screen changes that could be waited for; the short pause gives a wrong
    // change time to show.
    QTest::qWait(20);
    QCOMPARE(problemBanners(screen).size(), 1);
    screen->discard();
    QVERIFY(problemBanners(screen).isEmpty() && dropArea(screen)->isVisibleTo(screen));
    QCOMPARE(part<VeltrumNavBar>(screen, u"navBar"_qs)->subtitleLabel()->text(),
             QStringLiteral("Programmes from a CSV file"));
}

void TestImportScreen::previewWithErrors()
{
    ImportHarness h;
    ImportScreen* screen = h.open();
    h.fileService->picks.push_back(PickedFile{QStringLiteral("week.csv"), kGoodCsv});
    // On this screen the new-item command leads to the same file choice as the button, so it takes
    // the queued file.
    h.app->context().commands->run(Cmd::newItem);
    // The call is held here unanswered, which keeps the screen in its checking state for the next
    // two checks.
    auto call = h.waitFor(QStringLiteral("importPreview"));
    QVERIFY(spinUntil([&] { return part(screen, u"checking"_qs)->isVisibleTo(screen); }));
    QVERIFY(!button(screen, u"choose"_qs)->isEnabled());
    call->resolve(preview(false));
    QVERIFY(spinUntil([&] { return part(screen, u"preview"_qs)->isVisibleTo(screen); }));

    QCOMPARE(part<VeltrumLabel>(screen, u"previewName"_qs)->text(), QStringLiteral("week.csv"));
    // The digest label shows the first 12 of the 64 characters; the commit sends the whole value.
    QCOMPARE(part<VeltrumLabel>(screen, u"digest"_qs)->text(), QStringLiteral("sha256 0123456789ab"));
    QVERIFY(!banner(screen, u"unknownChannels"_qs)->isVisibleTo(screen));
    QVERIFY(part<VeltrumLabel>(screen, u"blocked"_qs)->isVisibleTo(screen));
    QVERIFY(!button(screen, u"commit"_qs)->isEnabled() && button(screen, u"discard"_qs)->isEnabled());
    QCOMPARE(part<VeltrumTable>(screen, u"table"_qs)->displayKeys(), (QStringList{"2", "3", "4"}));
    QTest::mouseClick(part<VeltrumSwitch>(screen, u"onlyProblems"_qs), Qt::LeftButton);
    QCOMPARE(part<VeltrumTable>(screen, u"table"_qs)->displayKeys(), (QStringList{"3", "4"}));

    // A committable preview: no note, and the danger tone only where rows have errors.
    epg::ImportPreview clean = preview(true);
    clean.set_bad(0);
    clean.add_unknown_channels("tv9");
    clean.add_unknown_channels("tv8");
    // Runs the preview again on the file the store still holds, so no second pick is queued. The
    // task is started without waiting for it, since it cannot finish before the call on the next
    // line is answered.
    start(h.store()->runPreview());
    h.waitFor(QStringLiteral("importPreview"))->resolve(clean);
    // The commit button was disabled by the blocked preview, so its becoming enabled marks the
    // arrival of the new one.
    QVERIFY(spinUntil([&] { return button(screen, u"commit"_qs)->isEnabled(); }));
    QVERIFY(!part<VeltrumLabel>(screen, u"blocked"_qs)->isVisibleTo(screen));
    QCOMPARE(bannerText(banner(screen, u"unknownChannels"_qs)),
             QStringLiteral("Channels tavrel-epg does not know: tv9, tv8"));

    // A failed preview says why in a danger banner.
    start(h.store()->runPreview());
    h.waitFor(QStringLiteral("importPreview"))
        ->fail(StatusCode::invalidArgument, QStringLiteral("Line 7: the date is not a date."));
    QVERIFY(spinUntil([&] { return banner(screen, u"previewError"_qs)->isVisibleTo(screen); }));
    QCOMPARE(bannerText(banner(screen, u"previewError"_qs)), QStringLiteral("Line 7: the date is not a date."));
    QVERIFY(!part(screen, u"preview"_qs)->isVisibleTo(screen));
}

void TestImportScreen::commitAndRevert()
{
    ImportHarness h;
    // Six channels cover each way a name is found: tv1 has a name in the channel list, tv2 is
    // listed with an empty name, and tv3 to tv6 are not listed, so these five appear by id. Four
    // are shown, which leaves 6 - 4 = 2 more.
    h.batches = {batch("b0", {"tv1", "tv2", "tv3", "tv4", "tv5", "tv6"})};
    ImportScreen* screen = h.open();
    auto pane = part<BatchesPane>(screen, u"batches"_qs);
    QVERIFY(spinUntil([&] { return batchCards(pane).size() == 1; }));
    // Names from the channel list, else the id; two more after the first four.
    QCOMPARE(part<VeltrumLabel>(batchCards(pane).at(0), u"channels"_qs)->text(),
             QStringLiteral("TV One, tv2, tv3, tv4 and 2 more"));
    // The card for six channels has no timeline button; the card of the single-channel batch b1
    // further down does.
    QVERIFY(!part(batchCards(pane).at(0), u"openTimeline"_qs));

    h.fileService->picks.push_back(PickedFile{QStringLiteral("week.csv"), kGoodCsv});
    press(button(screen, u"choose"_qs));
    h.waitFor(QStringLiteral("importPreview"))->resolve(preview(true));
    QVERIFY(spinUntil([&] { return button(screen, u"commit"_qs)->isEnabled(); }));
    press(button(screen, u"commit"_qs));
    QVERIFY(commitConfirm(screen)->isVisibleTo(screen));
    // tv2's rows all have errors: one channel.
    QCOMPARE(bannerText(commitConfirm(screen)->banner()),
             QStringLiteral("Import 2 programmes for 1 channel as one batch? You can revert it later."));
    press(commitConfirm(screen)->actionButton());
    auto commit = h.waitFor(QStringLiteral("importCommit"));
    // The commit carries the digest from the preview, which ties it to the content that was
    // previewed.
    QCOMPARE(commit->args.at(2).toString(), QString::fromStdString(preview().sha256()));
    // With the commit unanswered, neither Discard nor Cancel may be pressed.
    QVERIFY(!button(screen, u"discard"_qs)->isEnabled() && !commitConfirm(screen)->cancelButton()->isEnabled());
    epg::ImportBatch made = batch("b1", {"tv1"});
    // The list is changed before the commit is resolved, because the screen lists the batches
    // again afterwards and must find the new one. b1 goes first, so card 0 is b1 and card 1 is b0
    // from here on.
    h.batches = {made, h.batches.at(0)};
    commit->resolve(made);
    QVERIFY(spinUntil([&] { return banner(screen, u"note"_qs)->isVisibleTo(screen); }));
    QCOMPARE(bannerText(banner(screen, u"note"_qs)),
             QStringLiteral("12 programmes imported in batch b1. You can revert the batch from the list."));
    QVERIFY(!part(screen, u"preview"_qs)->isVisibleTo(screen) && !commitConfirm(screen)->isVisibleTo(screen));
    QVERIFY(spinUntil([&] { return batchCards(pane).size() == 2; }));

    // Revert asks on the card, then reverts.
    QWidget* card = batchCards(pane).at(0);
    QVERIFY(part(card, u"openTimeline"_qs));
    press(part<VeltrumButton>(card, u"revert"_qs));
    // Pressing Revert rebuilds the cards, so the card is looked up again; `card` may no longer be
    // used after the press.
    auto confirm = part<ConfirmBar>(batchCards(pane).at(0), u"confirm"_qs);
    QVERIFY(confirm);
    QCOMPARE(bannerText(confirm->banner()), QStringLiteral("Remove these 12 programmes from the guide?"));
    press(confirm->actionButton());
    auto revert = h.waitFor(QStringLiteral("importRevert"));
    // The revert sends the version of the batch as listed, 2, along with its id. That lets the
    // server refuse when the batch has changed since, as the b0 case below plays out.
    QCOMPARE(revert->args, (QVariantList{QStringLiteral("b1"), qint64(2)}));
    made.set_reverted(true);
    made.set_version(3);
    h.batches = {made, h.batches.at(1)};
    revert->resolve(made);
    QVERIFY(spinUntil([&] { return banner(pane, u"revertNote"_qs)->isVisibleTo(pane); }));
    QCOMPARE(bannerText(banner(pane, u"revertNote"_qs)), QStringLiteral("Batch b1 reverted."));
    QVERIFY(spinUntil([&] { return part(batchCards(pane).at(0), u"reverted"_qs) != nullptr; }));
    QVERIFY(!part(batchCards(pane).at(0), u"revert"_qs));

    // Someone else reverted b0 first: the conflict offers Reload, which refreshes the list.
    press(part<VeltrumButton>(batchCards(pane).at(1), u"revert"_qs));
    press(part<ConfirmBar>(batchCards(pane).at(1), u"confirm"_qs)->actionButton());
    h.waitFor(QStringLiteral("importRevert"))
        ->fail(StatusCode::aborted, QStringLiteral("Batch was changed by someone else."));
    // The count is taken before Reload is clicked, so a listing from an earlier step cannot
    // satisfy the wait below.
    const int lists = h.api()->count(QStringLiteral("listBatches"));
    QVERIFY(h.answerDialog(QStringLiteral("Reload")));
    QVERIFY(spinUntil([&] { return h.api()->count(QStringLiteral("listBatches")) > lists; }));
}

void TestImportScreen::secondFileDuringACommit()
{
    ImportHarness h;
    ImportScreen* screen = h.open();
    h.fileService->picks.push_back(PickedFile{QStringLiteral("first.csv"), kGoodCsv});
    press(button(screen, u"choose"_qs));
    h.waitFor(QStringLiteral("importPreview"))->resolve(preview(true));
    QVERIFY(spinUntil([&] { return button(screen, u"commit"_qs)->isEnabled(); }));
    press(button(screen, u"commit"_qs));
    press(commitConfirm(screen)->actionButton());
    // This commit stays pending while the second file is chosen and previewed.
    auto commit = h.waitFor(QStringLiteral("importCommit"));

    // Another file while the first one is being stored: it is checked and previewed, and
    // the end of the first commit leaves it alone.
    h.fileService->picks.push_back(PickedFile{QStringLiteral("second.csv"), kGoodCsv});
    press(button(screen, u"choose"_qs));
    auto second = h.waitFor(QStringLiteral("importPreview"));
    epg::ImportPreview next = preview(true);
    next.set_file_name("second.csv");
    second->resolve(next);
    // Resolved after the second preview's answer, so the commit ends when the store already
    // belongs to second.csv. Clearing the store at that point would lose the new file, which the
    // name, the bytes and the second commit check.
    commit->resolve(batch("b1", {"tv1"}));
    QVERIFY(spinUntil([&] { return !h.store()->committing(); }));
    QCOMPARE(part<VeltrumLabel>(screen, u"previewName"_qs)->text(), QStringLiteral("second.csv"));
    QVERIFY(h.store()->bytes().has_value());
    QVERIFY(spinUntil([&] { return button(screen, u"commit"_qs)->isEnabled(); }));
    press(button(screen, u"commit"_qs));
    press(commitConfirm(screen)->actionButton());
    QCOMPARE(h.waitFor(QStringLiteral("importCommit"))->args.at(0).toString(), QStringLiteral("second.csv"));
}

// A preview too large to prepare at once is prepared off the window's thread; its rows
// still read by line when the server lists them out of order.
void TestImportScreen::largePreviewListsRowsByLine()
{
    ImportHarness h;
    ImportScreen* screen = h.open();
    auto table = part<VeltrumTable>(screen, u"table"_qs);
    h.fileService->picks.push_back(PickedFile{QStringLiteral("big.csv"), kGoodCsv});
    press(button(screen, u"choose"_qs));
    constexpr int rows = 6000;
    epg::ImportPreview big;
    big.set_file_name("big.csv");
    // Added from the last line to the first, the reverse of the order the table must show.
    for (int line = rows + 1; line >= 2; --line)
        *big.add_rows() = importRow(line, "tv1", "News", line % 1000 == 0 ? "The start is not a time." : "");
    big.set_good(rows - 6);
    big.set_bad(6);
    h.waitFor(QStringLiteral("importPreview"))->resolve(big);
    // The rows arrive some time after the answer, so the test waits for the full count before it
    // looks at the order.
    QVERIFY(spinUntil([&] { return table->displayKeys().size() == rows; }));
    QCOMPARE(table->displayKeys().first(), QStringLiteral("2"));
    QCOMPARE(table->displayKeys().last(), QString::number(rows + 1));
    QTest::mouseClick(part<VeltrumSwitch>(screen, u"onlyProblems"_qs), Qt::LeftButton);
    QCOMPARE(table->displayKeys(), (QStringList{"1000", "2000", "3000", "4000", "5000", "6000"}));
}

void TestImportScreen::drops()
{
    QTemporaryDir dir;
    // The QFile closes when the lambda returns, which flushes the bytes to disk before a drop
    // reads the file. The returned name is the full path.
    const auto write = [&](const QString& name, const QByteArray& bytes) {
        QFile f(dir.filePath(name));
        f.open(QIODevice::WriteOnly);
        f.write(bytes);
        return f.fileName();
    };
    const QString csv = write(QStringLiteral("week.csv"), kGoodCsv);
    const QString png = write(QStringLiteral("logo.png"), QByteArray("\x89PNG\r\n", 6));

    ImportHarness h;
    ImportScreen* screen = h.open();
    QWidget* window = h.window.get();
    // Two files at once, a file that is no CSV, and text: refused with a sentence each.
    QVERIFY(!dragAndDrop(window, dropArea(screen), filesData({csv, png})));
    QCOMPARE(bannerText(banner(screen, u"dropProblem"_qs)),
             QStringLiteral("Drop one CSV file at a time; 2 items were dropped."));
    QVERIFY(!dragAndDrop(window, dropArea(screen), filesData({png})));
    QCOMPARE(bannerText(banner(screen, u"dropProblem"_qs)),
             QStringLiteral("\"logo.png\" is not a CSV file (.csv or .txt)."));
    auto text = new QMimeData;
    text->setText(QStringLiteral("channel_id,date"));
    QVERIFY(!dragAndDrop(window, dropArea(screen), text));
    QCOMPARE(bannerText(banner(screen, u"dropProblem"_qs)),
             QStringLiteral("Only a CSV file from this computer can be dropped here."));
    // Checked after all three refusals: none of them may have reached the server.
    QCOMPARE(h.api()->count(QStringLiteral("importPreview")), 0);

    // One CSV file, dropped beside the screen on the sidebar: read, checked and previewed.
    auto sidebar = window->findChild<VeltrumSidebar*>();
    QVERIFY(sidebar);
    QVERIFY(dragAndDrop(window, sidebar, filesData({csv})));
    auto call = h.waitFor(QStringLiteral("importPreview"));
    // The server gets the bare file name without its directory, and the bytes exactly as they were
    // written.
    QCOMPARE(call->args, (QVariantList{QStringLiteral("week.csv"), kGoodCsv}));
    // An accepted drop also takes away the sentence left by the last refused one.
    QVERIFY(!banner(screen, u"dropProblem"_qs)->isVisibleTo(screen));
    QVERIFY(!dropArea(screen)->highlighted());
}

void TestImportScreen::readOnlyUser()
{
    ImportHarness h({console::ROLE_VIEWER});
    h.batches = {batch("b1", {"tv1"})};
    ImportScreen* screen = h.open();
    // For a viewer the choose button is not built at all, rather than disabled, so the lookup must
    // return nullptr.
    QVERIFY(!button(screen, u"choose"_qs) && button(screen, u"template"_qs)->isEnabled());
    QCOMPARE(dropArea(screen)->headline(), QStringLiteral("Your role can read the guide but not import"));
    QVERIFY(part(screen, u"readOnly"_qs)->isVisibleTo(screen));
    QVERIFY(spinUntil([&] { return batchCards(screen).size() == 1; }));
    QVERIFY(!part(batchCards(screen).at(0), u"revert"_qs));
    QVERIFY(part(batchCards(screen).at(0), u"openTimeline"_qs));
    QTemporaryDir dir;
    QFile f(dir.filePath(QStringLiteral("week.csv")));
    f.open(QIODevice::WriteOnly);
    f.write(kGoodCsv);
    // Unlike in drops(), the QFile is still in scope when the drop happens, so it is closed by
    // hand; otherwise the bytes could still be in its buffer.
    f.close();
    QVERIFY(!dragAndDrop(h.window.get(), dropArea(screen), filesData({f.fileName()})));
    // Time for a preview call that must not come; without the pause the count could be read too
    // early.
    QTest::qWait(20);
    QCOMPARE(h.api()->count(QStringLiteral("importPreview")), 0);

    // The template is there for everyone.
    h.calls = [](FakeCall& call) {
        if (call.name != QLatin1String("importTemplate"))
            return false;
        call.resolve(QStringLiteral("channel_id,date\n"));
        return true;
    };
    press(button(screen, u"template"_qs));
    QVERIFY(spinUntil([&] { return banner(screen, u"note"_qs)->isVisibleTo(screen); }));
    QCOMPARE(bannerText(banner(screen, u"note"_qs)),
             QStringLiteral("Template saved to /tmp/veltrum-guide-template.csv"));
    // What was saved is the server's text unchanged; the path in the note is the scripted
    // service's default answer.
    QCOMPARE(h.fileService->saved, QStringList{"channel_id,date\n"});
}

void TestImportScreen::pictures()
{
    for (const bool dark : {false, true}) {
        // Set before the harness is built, so the whole window, sign-in included, is created under
        // the chosen brightness.
        VeltrumTheme::instance()->setForcedBrightness(dark ? VeltrumBrightness::dark : VeltrumBrightness::light);
        const QString suffix = dark ? QStringLiteral("-dark") : QStringLiteral("-light");
        ImportHarness h;
        epg::ImportBatch two = batch("b2", {"tv1", "tv2"});
        *two.mutable_created_at() = int64::tsOf(QDateTime::fromSecsSinceEpoch(1'795'000'000, Qt::UTC));
        // Three different cards for the picture: one channel, two channels with a creation time,
        // and a reverted batch.
        h.batches = {batch("b1", {"tv1"}), two, batch("b0", {"tv1"}, true)};
        ImportScreen* screen = h.open();
        QVERIFY(spinUntil([&] { return batchCards(screen).size() == 3; }));
        QVERIFY(!testsupport::saveUiPicture(h.window.get(), QStringLiteral("import"), QStringLiteral("start") + suffix)
                     .isEmpty());
        h.fileService->picks.push_back(PickedFile{QStringLiteral("week.csv"), kGoodCsv});
        press(button(screen, u"choose"_qs));
        h.waitFor(QStringLiteral("importPreview"))->resolve(preview(false));
        QVERIFY(spinUntil([&] { return part(screen, u"preview"_qs)->isVisibleTo(screen); }));
        const QString path =
            testsupport::saveUiPicture(h.window.get(), QStringLiteral("import"), QStringLiteral("preview") + suffix);
        // The picture is read back from disk and checked for visible text, so a blank image fails
        // even though it was saved.
        QVERIFY(testsupport::showsText(QImage(path), 20));
    }
    // The theme is one shared instance; clearing the forced value keeps it from outlasting this
    // test.
    VeltrumTheme::instance()->setForcedBrightness(std::nullopt);
}

// Supplies main() with the application object and runs the slots above. The moc include after it
// is needed because a class with Q_OBJECT is defined in a source file rather than a header.
QTEST_MAIN(TestImportScreen)
#include "test_import_screen.moc"
