/*
 * Drives the programme sheet as a user would, in a real window over a ScheduleStore that talks to
 * a fake server. A test opens the sheet through SheetHarness, clicks or types, then takes the
 * request the sheet sent from the fake server and answers or fails it. The sheet works in
 * coroutines, so results such as closing arrive through the event loop and are awaited with
 * spinUntil(). The order matters: a write has to be answered before the reload that follows it can
 * be taken. The events come from the shared timeline fixture.
 */
#include <QApplication>
#include <QElapsedTimer>
#include <QTest>

#include "kit/veltrum_banner.h"
#include "kit/veltrum_button.h"
#include "kit/veltrum_label.h"
#include "kit/veltrum_overlay.h"
#include "kit/veltrum_select.h"
#include "kit/veltrum_switch.h"
#include "kit/veltrum_text_field.h"
#include "state/schedule_store.h"
#include "ui/detached_task.h"
#include "ui/timeline/event_sheet.h"
#include "ui/timeline/timeline_fixture.h"
#include "ui/widgets/confirm_bar.h"
#include "unit/state/fake_api.h"

using namespace timelinefixture;

namespace {
// Runs the event loop in steps of 10 ms, so timers, transitions and coroutines can advance between
// checks. The condition is called repeatedly and should have no side effects.
bool spinUntil(const std::function<bool()>& done, int ms = 3000)
{
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < ms)
        QTest::qWait(10);
    // Asked once more, so that a condition that came true during the last wait still counts as
    // success.
    return done();
}

// An id that is not in the fixture gives an empty event instead of a failure, so a misspelt id
// shows up only in later checks.
epg::Event byId(const char* id)
{
    for (const epg::Event& e : events())
        if (e.id() == id)
            return e;
    return {};
}

// Visibility is judged relative to the given widget, so hidden buttons are left out whether or not
// the window around it is showing. Callers compare the result with exact lists, which makes the
// order of the buttons part of the check.
QStringList buttonsIn(QWidget* widget)
{
    QStringList texts;
    for (auto* button : widget->findChildren<VeltrumButton*>())
        if (button->isVisibleTo(widget))
            texts << button->label();
    return texts;
}

// Both parameters are taken by value because the coroutine outlives the call: references would
// dangle after the first suspension. QCoro tasks start at once and keep running when the returned
// task object is dropped, so callers may ignore the result.
QCoro::Task<> track(QCoro::Task<> task, std::shared_ptr<bool> closed)
{
    co_await std::move(task);
    *closed = true;
}

// A window with a schedule store over a fake server, and the sheet opened over it.
struct SheetHarness {
    // The order of these members matters. They are destroyed in reverse, so the window and its
    // sheet go first, then the store, and the fake server that the store points to goes last.
    FakeApi api;
    ScheduleStore store{&api, [] { return now(); }};
    QWidget window;
    // Shared with the coroutine that waits for the sheet, which may finish after the harness.
    std::shared_ptr<bool> closedFlag = std::make_shared<bool>(false);

    SheetHarness()
    {
        // Large enough to leave some barrier free beside the sheet, which the stray-click test
        // needs.
        window.resize(1000, 1000);
        window.show();
        // A channel is shown, so the writes' quiet reloads reach the server.
        api.responder = [](FakeCall& call) {
            if (call.name == QLatin1String("getSchedule"))
                call.resolve(epg::GetScheduleResponse());
        };
        // This sends the first getSchedule, answered on the spot by the responder above. Tests
        // that count getSchedule calls therefore start from 1, not 0.
        startDetached(store.setChannel(QStringLiteral("tv1")), QStringLiteral("test"));
        // From here on requests are no longer answered automatically; a test takes them with
        // next() and decides their outcome.
        api.responder = nullptr;
    }

    // Creates, updates, deletes and lock changes sent.
    int writes() const
    {
        // Reads are left out, so the opening load does not disturb checks that nothing was
        // written.
        return api.count(QStringLiteral("createEvent")) + api.count(QStringLiteral("updateEvent"))
               + api.count(QStringLiteral("deleteEvent")) + api.count(QStringLiteral("setLock"));
    }

    // Without an event the sheet opens for a new programme, and `start` is the proposed time. The
    // sheet is created before the task first waits, and the opening transition is over when this
    // returns. The pointer belongs to the window and must not be used once the sheet has closed.
    EventSheet* open(bool editable, std::optional<epg::Event> event, std::optional<QDateTime> start = std::nullopt)
    {
        track(showEventSheet(&window, &store, editable, QStringLiteral("tv1"), std::move(event), start), closedFlag);
        settled();
        return window.findChild<EventSheet*>();
    }

    bool closed() const { return *closedFlag; }

    // Waits out the opening transition of the surface on top: the panel drops its fade
    // effect once it stands still, so pictures are not taken half-faded.
    bool settled()
    {
        return spinUntil([&] { return top() && !top()->panel()->graphicsEffect(); });
    }

    VeltrumOverlay* top()
    {
        // The last overlay in the list is taken as the one on top.
        const auto open = VeltrumOverlay::openIn(&window);
        return open.isEmpty() ? nullptr : open.last();
    }

    // Clicks `label` in the alert dialog on top, once it has opened.
    void choose(const QString& label)
    {
        // The overlay that holds the sheet is already open, so waiting for just any overlay would
        // find the wrong one; the alert is recognised by not containing an EventSheet. A failed
        // check in here leaves only this helper, and the calling test function carries on.
        QVERIFY(spinUntil([&] { return top() && !top()->findChild<EventSheet*>(); }));
        QVERIFY(settled());
        for (auto* button : top()->findChildren<VeltrumButton*>())
            if (button->label() == label) {
                // Leaves the loop straight after the click, as that may close the dialog whose
                // buttons are being walked through.
                QTest::mouseClick(button, Qt::LeftButton);
                return;
            }
        QFAIL(qPrintable("no button " + label));
    }
};

void click(VeltrumButton* button)
{
    // Catches a button that was not found, since mouseClick needs a real widget.
    QVERIFY(button);
    QTest::mouseClick(button, Qt::LeftButton);
}
}  // namespace

class TestEventSheet : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls this once before the other tests and skips them all if it fails.
    void initTestCase() { QVERIFY(fontsRender()); }
    void fourForms();
    void typedTimesStayInStep();
    void ruleFailureShowsAndSendsNothing();
    void savingAFeedProgrammeCreatesALockedHandEdit();
    void keepMyEditAcknowledges();
    void useTheFeedDeletesTheHandEdit();
    void lockToggle();
    void versionConflict();
    void otherFailuresShowTheirMessage();
    void unknownGenreStaysSelectable();
    void strayCloseAsksBeforeDroppingEdits();
    void sessionEndClosesTheSheet();
    void screenshots();
};

// A click beside the sheet or Escape closes an untouched sheet at once, but asks before
// dropping what was typed.
void TestEventSheet::strayCloseAsksBeforeDroppingEdits()
{
    {
        SheetHarness h;
        EventSheet* sheet = h.open(true, byId("feed-1"));
        QVERIFY(!sheet->hasEdits());
        // The key goes to whichever widget has the focus, as a real key press would, so the sheet
        // must have taken the focus on opening.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QVERIFY(spinUntil([&] { return h.closed(); }));
    }
    SheetHarness h;
    EventSheet* sheet = h.open(true, byId("feed-1"));
    QTest::keyClicks(sheet->field(QStringLiteral("Title (English)"))->editor(), QStringLiteral(" (repeat)"));
    QVERIFY(sheet->hasEdits());
    // Remembered now because the alert becomes the top overlay after Escape. Finding this one on
    // top again shows that the alert has gone and the sheet has stayed.
    VeltrumOverlay* sheetOverlay = h.top();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    h.choose(QStringLiteral("Keep editing"));
    QVERIFY(spinUntil([&] { return h.top() == sheetOverlay; }));
    // A wrong close would arrive through the event loop, so give it time to happen before checking
    // that it did not.
    QTest::qWait(50);
    QVERIFY(!h.closed());
    QVERIFY(sheet->field(QStringLiteral("Title (English)"))->text().endsWith(QStringLiteral(" (repeat)")));

    // A click on the barrier, beside the sheet, asks the same; Discard closes.
    QTest::mouseClick(sheetOverlay, Qt::LeftButton, {}, QPoint(5, 5));
    h.choose(QStringLiteral("Discard"));
    QVERIFY(spinUntil([&] { return h.closed(); }));
    QCOMPARE(h.writes(), 0);
}

// The store goes with the session: the sheet closes rather than sit there dead, and a
// save tried in between says why nothing happens.
void TestEventSheet::sessionEndClosesTheSheet()
{
    // Held by pointer instead of through SheetHarness, because the store has to be destroyed while
    // the window and the sheet live on.
    auto api = std::make_unique<FakeApi>();
    auto store = std::make_unique<ScheduleStore>(api.get(), [] { return now(); });
    QWidget window;
    window.resize(1000, 1000);
    window.show();
    auto closed = std::make_shared<bool>(false);
    track(showEventSheet(&window, store.get(), true, QStringLiteral("tv1"), byId("hand-1")), closed);
    auto sheet = window.findChild<EventSheet*>();
    QVERIFY(sheet);
    // Ends the session while the store object still exists. The test does not run the event loop
    // before save(), so the sheet is still there to refuse the save and give its reason.
    store->dispose();
    sheet->save();
    QCOMPARE(sheet->errorText(), EventSheet::sessionEnded);
    QCOMPARE(api->count(QStringLiteral("updateEvent")), 0);
    // With the store destroyed, the sheet has to close without any further input.
    store.reset();
    QVERIFY(spinUntil([&] { return *closed; }));
}

// Opens the sheet for a new programme, a hand edit with a conflict, a feed programme and a
// read-only view, and checks which parts each form has. Optional parts are looked up by object
// name and must be missing altogether, not merely hidden.
void TestEventSheet::fourForms()
{
    {
        SheetHarness h;
        EventSheet* sheet = h.open(true, std::nullopt);
        QVERIFY(sheet);
        QCOMPARE(sheet->title(), QStringLiteral("New programme"));
        QCOMPARE(sheet->subtitle(), QStringLiteral("Times are Manila time (UTC+8)."));
        QCOMPARE(buttonsIn(sheet->actionBar()), (QStringList{"Cancel", "Create"}));
        // No start was passed to open(), so this is the time the sheet proposes by itself.
        QCOMPARE(sheet->field(QStringLiteral("Start"))->text(), QStringLiteral("2026-11-18 10:15"));
        QVERIFY(sheet->findChild<VeltrumSwitch*>(u"lockNew"_qs)
                && sheet->findChild<VeltrumSwitch*>(u"lockNew"_qs)->value());
        QVERIFY(!sheet->findChild<QWidget*>(u"lockFact"_qs) && !sheet->findChild<QWidget*>(u"conflictBox"_qs)
                && !sheet->findChild<QWidget*>(u"layerBanner"_qs) && !sheet->findChild<QWidget*>(u"readOnly"_qs));
        click(sheet->actionBar()->findChild<VeltrumButton*>(u"cancel"_qs));
        QVERIFY(spinUntil([&] { return h.closed(); }));
        QCOMPARE(h.writes(), 0);
    }
    {
        SheetHarness h;
        EventSheet* sheet = h.open(true, byId("hand-1"));
        QCOMPARE(sheet->title(), QStringLiteral("Edit programme"));
        QCOMPARE(sheet->subtitle(), QStringLiteral("Hand layer, ana. Times are Manila time (UTC+8)."));
        // "hand-1" is locked already, so the lock button offers the reverse.
        QCOMPARE(buttonsIn(sheet->actionBar()), (QStringList{"Delete", "Unlock", "Cancel", "Save"}));
        QVERIFY(sheet->findChild<QWidget*>(u"conflictBox"_qs));
        QCOMPARE(buttonsIn(sheet->findChild<QWidget*>(u"conflictBox"_qs)),
                 (QStringList{"Keep my edit", "Use the feed"}));
        QVERIFY(sheet->findChild<QWidget*>(u"lockFact"_qs) && !sheet->findChild<VeltrumSwitch*>(u"lockNew"_qs));
        QVERIFY(!sheet->findChild<QWidget*>(u"layerBanner"_qs));
    }
    {
        SheetHarness h;
        EventSheet* sheet = h.open(true, byId("feed-1"));
        QCOMPARE(sheet->subtitle(), QStringLiteral("Feed layer. Times are Manila time (UTC+8)."));
        QCOMPARE(buttonsIn(sheet->actionBar()), (QStringList{"Cancel", "Save"}));
        QVERIFY(sheet->findChild<QWidget*>(u"layerBanner"_qs));
        QVERIFY(sheet->findChild<QWidget*>(u"layerBanner"_qs)
                    ->findChild<VeltrumLabel*>()
                    ->text()
                    .startsWith(QStringLiteral("This programme comes from the feed layer. Saving makes a hand edit")));
        QVERIFY(sheet->findChild<VeltrumSwitch*>(u"lockNew"_qs));
    }
    {
        SheetHarness h;
        // The same programme as in the second block, but not editable. The conflict is still
        // shown, without the two buttons that would settle it.
        EventSheet* sheet = h.open(false, byId("hand-1"));
        QCOMPARE(sheet->title(), QStringLiteral("Programme"));
        QCOMPARE(buttonsIn(sheet->actionBar()), QStringList{"Close"});
        QVERIFY(sheet->findChild<QWidget*>(u"readOnly"_qs));
        QVERIFY(sheet->findChild<QWidget*>(u"conflictBox"_qs));
        QCOMPARE(buttonsIn(sheet->findChild<QWidget*>(u"conflictBox"_qs)), QStringList());
        QVERIFY(!sheet->field(QStringLiteral("Title (English)"))->isEnabled());
        QVERIFY(!sheet->field(QStringLiteral("Start"))->isEnabled());
        // The genre select and the switch do not open or flip.
        QTest::mouseClick(sheet->findChild<VeltrumSwitch*>(u"live"_qs), Qt::LeftButton);
        QVERIFY(!sheet->findChild<VeltrumSwitch*>(u"live"_qs)->value());
        // The read-only form has no Save button, so save() is called directly to show that the
        // sheet itself refuses, not just its layout.
        sheet->save();
        QCOMPARE(h.writes(), 0);
        // The button labelled "Close" keeps the object name "cancel" that it has in the editable
        // forms.
        click(sheet->actionBar()->findChild<VeltrumButton*>(u"cancel"_qs));
        QVERIFY(spinUntil([&] { return h.closed(); }));
    }
}

void TestEventSheet::typedTimesStayInStep()
{
    SheetHarness h;
    // Opens at 06:00 with the usual 30 minutes, so the duration field holds "30" and the end is
    // 06:30.
    EventSheet* sheet = h.open(true, std::nullopt, at("2026-11-18 06:00"));
    VeltrumTextField* duration = sheet->field(QStringLiteral("Duration (minutes)"));
    VeltrumTextField* end = sheet->field(QStringLiteral("End"));
    duration->editor()->setFocus();
    // End puts the cursor behind the text, and two Backspaces then remove both digits of "30"
    // before "90" is typed. 06:00 plus 90 minutes is 07:30.
    QTest::keyClick(duration->editor(), Qt::Key_End);
    QTest::keyClick(duration->editor(), Qt::Key_Backspace);
    QTest::keyClick(duration->editor(), Qt::Key_Backspace);
    QTest::keyClicks(duration->editor(), QStringLiteral("90"));
    QCOMPARE(end->text(), QStringLiteral("2026-11-18 07:30"));
    end->editor()->setFocus();
    // Replaces the last digit of 07:30 with a 5. 07:35 is 95 minutes after 06:00, so the change
    // now runs the other way, from end to duration.
    QTest::keyClick(end->editor(), Qt::Key_End);
    QTest::keyClick(end->editor(), Qt::Key_Backspace);
    QTest::keyClicks(end->editor(), QStringLiteral("5"));
    QCOMPARE(duration->text(), QStringLiteral("95"));
    // The field and the draft behind it have to agree, not just the text on screen.
    QCOMPARE(sheet->draft().duration, QStringLiteral("95"));
}

void TestEventSheet::ruleFailureShowsAndSendsNothing()
{
    SheetHarness h;
    // A new sheet has proper times but no title, so the title rule is the one that fails.
    EventSheet* sheet = h.open(true, std::nullopt);
    click(sheet->actionBar()->findChild<VeltrumButton*>(u"save"_qs));
    QCOMPARE(sheet->errorText(), EventDraft::noTitle);
    QVERIFY(sheet->findChild<VeltrumBanner*>(u"error"_qs)->isVisible());
    QCOMPARE(h.writes(), 0);
    QVERIFY(!h.closed());
}

void TestEventSheet::savingAFeedProgrammeCreatesALockedHandEdit()
{
    SheetHarness h;
    EventSheet* sheet = h.open(true, byId("feed-1"));
    click(sheet->actionBar()->findChild<VeltrumButton*>(u"save"_qs));
    // The feed programme itself is not updated; saving sends a new event without an id.
    QCOMPARE(h.api.count(QStringLiteral("updateEvent")), 0);
    const auto create = h.api.next(QStringLiteral("createEvent"));
    QVERIFY(create);
    QCOMPARE(create->args.at(1).toBool(), true);  // "Lock the slot" is on
    // any_cast throws unless the stored request has exactly this type.
    const auto sent = std::any_cast<epg::Event>(create->request);
    QVERIFY(sent.id().empty());
    QCOMPARE(sent.title().at("en"), std::string("Morning News"));
    // The write has not been answered yet, so the sheet and its Save button must both show as
    // busy.
    QVERIFY(sheet->busy() && sheet->actionBar()->findChild<VeltrumButton*>(u"save"_qs)->isBusy());
    create->resolve(sent);
    // A quiet reload follows; the sheet closes once the write and the reload are done.
    const auto reload = h.api.next(QStringLiteral("getSchedule"));
    QVERIFY(reload);
    reload->resolve(epg::GetScheduleResponse());
    QVERIFY(spinUntil([&] { return h.closed(); }));

    // With the switch off the new hand edit is not locked.
    SheetHarness off;
    // `sheet` now points into the second harness. Its switch starts on, so one click turns it off.
    sheet = off.open(true, byId("feed-1"));
    QTest::mouseClick(sheet->findChild<VeltrumSwitch*>(u"lockNew"_qs), Qt::LeftButton);
    QVERIFY(!sheet->findChild<VeltrumSwitch*>(u"lockNew"_qs)->value());
    sheet->save();
    QCOMPARE(off.api.next(QStringLiteral("createEvent"))->args.at(1).toBool(), false);
}

void TestEventSheet::keepMyEditAcknowledges()
{
    SheetHarness h;
    EventSheet* sheet = h.open(true, byId("hand-1"));
    click(sheet->findChild<VeltrumButton*>(u"keep"_qs));
    const auto update = h.api.next(QStringLiteral("updateEvent"));
    QVERIFY(update);
    // The arguments are the id, the version the programme had when the sheet was opened, and
    // whether the conflict is acknowledged.
    QCOMPARE(update->args, (QVariantList{QStringLiteral("hand-1"), qint64(3), true}));
    QCOMPARE(h.api.count(QStringLiteral("createEvent")), 0);
    // Busy: the other buttons wait.
    QVERIFY(!sheet->actionBar()->findChild<VeltrumButton*>(u"delete"_qs)->isEnabled()
            && !sheet->findChild<VeltrumButton*>(u"keep"_qs)->isEnabled());

    // An ordinary save of a hand edit does not acknowledge.
    SheetHarness plain;
    plain.open(true, byId("hand-1"))->save();
    QCOMPARE(plain.api.next(QStringLiteral("updateEvent"))->args.at(2).toBool(), false);
}

void TestEventSheet::useTheFeedDeletesTheHandEdit()
{
    SheetHarness h;
    EventSheet* sheet = h.open(true, byId("hand-1"));
    QVERIFY(!sheet->findChild<ConfirmBar*>(u"confirm"_qs)->isVisible());
    // This first click only brings up the confirm bar; the delete goes out after its action button
    // is clicked as well.
    click(sheet->findChild<VeltrumButton*>(u"useFeed"_qs));
    QVERIFY(sheet->findChild<ConfirmBar*>(u"confirm"_qs)->isVisible());
    QCOMPARE(sheet->findChild<ConfirmBar*>(u"confirm"_qs)->actionButton()->label(), QStringLiteral("Use the feed"));
    QCOMPARE(sheet->findChild<ConfirmBar*>(u"confirm"_qs)->banner()->findChild<VeltrumLabel*>()->text(),
             QStringLiteral("Remove your edit and show the feed for this slot?"));
    click(sheet->findChild<ConfirmBar*>(u"confirm"_qs)->actionButton());
    const auto del = h.api.next(QStringLiteral("deleteEvent"));
    QVERIFY(del);
    QCOMPARE(del->args, (QVariantList{QStringLiteral("hand-1"), qint64(3)}));
    // Once the delete is on its way it cannot be called off, so Cancel is disabled.
    QVERIFY(!sheet->findChild<ConfirmBar*>(u"confirm"_qs)->cancelButton()->isEnabled());
    // The delete is answered first, because the reload taken on the next line is sent only after
    // it succeeds.
    del->resolve();
    h.api.next(QStringLiteral("getSchedule"))->resolve(epg::GetScheduleResponse());
    QVERIFY(spinUntil([&] { return h.closed(); }));

    // Without a conflict the same bar asks about deleting; Cancel hides it.
    SheetHarness plain;
    sheet = plain.open(true, byId("hand-2"));
    click(sheet->actionBar()->findChild<VeltrumButton*>(u"delete"_qs));
    QCOMPARE(sheet->findChild<ConfirmBar*>(u"confirm"_qs)->actionButton()->label(), QStringLiteral("Delete"));
    click(sheet->findChild<ConfirmBar*>(u"confirm"_qs)->cancelButton());
    QVERIFY(!sheet->findChild<ConfirmBar*>(u"confirm"_qs)->isVisible());
    QCOMPARE(plain.writes(), 0);
}

void TestEventSheet::lockToggle()
{
    // The button sends the reverse of the current state: "hand-2" is unlocked and sends true,
    // "hand-1" is locked and sends false. The version goes along, as with the other changes to a
    // hand edit.
    SheetHarness h;
    EventSheet* sheet = h.open(true, byId("hand-2"));
    QCOMPARE(sheet->actionBar()->findChild<VeltrumButton*>(u"lock"_qs)->label(), QStringLiteral("Lock"));
    click(sheet->actionBar()->findChild<VeltrumButton*>(u"lock"_qs));
    QCOMPARE(h.api.next(QStringLiteral("setLock"))->args, (QVariantList{QStringLiteral("hand-2"), true, qint64(3)}));

    SheetHarness locked;
    sheet = locked.open(true, byId("hand-1"));
    click(sheet->actionBar()->findChild<VeltrumButton*>(u"lock"_qs));
    QCOMPARE(locked.api.next(QStringLiteral("setLock"))->args.at(1).toBool(), false);
}

void TestEventSheet::versionConflict()
{
    SheetHarness h;
    EventSheet* sheet = h.open(true, byId("hand-2"));
    VeltrumTextField* title = sheet->field(QStringLiteral("Title (English)"));
    QTest::keyClicks(title->editor(), QStringLiteral(" (repeat)"));
    sheet->save();
    // The aborted status marks a version conflict. It brings up a dialog with a choice, whereas
    // the failure in otherFailuresShowTheirMessage() is shown inside the sheet.
    h.api.next(QStringLiteral("updateEvent"))->fail(StatusCode::aborted, QStringLiteral("version mismatch"));
    h.choose(QStringLiteral("Keep editing"));
    QVERIFY(spinUntil([&] { return !sheet->busy(); }));
    QVERIFY(!h.closed());
    // "Late Movie" is the stored title, so the typed addition has survived the failed save.
    QCOMPARE(title->text(), QStringLiteral("Late Movie (repeat)"));
    QCOMPARE(sheet->errorText(), QString());  // a conflict is never a plain error

    // Keeping on editing does not settle the conflict, so the same save can fail the same way
    // again and bring the dialog back.
    sheet->save();
    h.api.next(QStringLiteral("updateEvent"))->fail(StatusCode::aborted, QStringLiteral("version mismatch"));
    h.choose(QStringLiteral("Reload"));
    QVERIFY(spinUntil([&] { return h.closed(); }));
    // One call is the harness's opening load and the other comes from Reload, so "Keep editing"
    // fetched nothing. The test leaves the second call unanswered: the sheet closes without
    // waiting for it.
    QCOMPARE(h.api.count(QStringLiteral("getSchedule")), 2);
}

void TestEventSheet::otherFailuresShowTheirMessage()
{
    SheetHarness h;
    EventSheet* sheet = h.open(true, byId("feed-1"));
    sheet->save();
    h.api.next(QStringLiteral("createEvent"))
        ->fail(StatusCode::invalidArgument, QStringLiteral("The programme overlaps a locked hand edit."));
    QVERIFY(spinUntil([&] { return !sheet->busy(); }));
    // The server's text is shown word for word.
    QCOMPARE(sheet->errorText(), QStringLiteral("The programme overlaps a locked hand edit."));
    QVERIFY(sheet->findChild<VeltrumBanner*>(u"error"_qs)->isVisible());
    QVERIFY(!h.closed());
    // Only the harness's opening load is counted: a failed write is not followed by a reload.
    QCOMPARE(h.api.count(QStringLiteral("getSchedule")), 1);
}

// A genre the select has no name for is shown as its raw URN, so opening such a programme does not
// make the value vanish. A known one is shown by its name.
void TestEventSheet::unknownGenreStaysSelectable()
{
    SheetHarness h;
    epg::Event e = byId("feed-1");
    e.set_genre("urn:example:genre:quiz");
    EventSheet* sheet = h.open(true, e);
    QCOMPARE(sheet->findChild<VeltrumSelect*>(u"genre"_qs)->shownText(), QStringLiteral("urn:example:genre:quiz"));
    epg::Event news = byId("feed-1");
    news.set_genre("urn:tva:metadata:cs:ContentCS:2010:1");
    SheetHarness known;
    QCOMPARE(known.open(true, news)->findChild<VeltrumSelect*>(u"genre"_qs)->shownText(), QStringLiteral("News"));
}

void TestEventSheet::screenshots()
{
    // A form without an event stands for a new programme.
    struct Form {
        const char* name;
        bool editable;
        std::optional<epg::Event> event;
    };
    const QList<Form> forms{{"new", true, std::nullopt},
                            {"hand-edit-conflict", true, byId("hand-1")},
                            {"feed", true, byId("feed-1")},
                            {"read-only", false, byId("hand-1")}};
    // Two brightnesses times four forms make eight pictures, with names such as "sheet-new-light".
    for (const auto brightness : {VeltrumBrightness::light, VeltrumBrightness::dark}) {
        VeltrumTheme::instance()->setForcedBrightness(brightness);
        for (const Form& form : forms) {
            // A fresh window for each picture, built after the brightness is set, so nothing
            // carries over from the form before. open() waits for the transition to end before the
            // picture is taken.
            SheetHarness h;
            h.open(form.editable, form.event);
            QVERIFY(save(&h.window, QStringLiteral("sheet-") + QLatin1String(form.name)
                                        + (brightness == VeltrumBrightness::light ? "-light" : "-dark")));
        }
    }
    // The theme is a single shared instance, so the forced brightness has to be lifted or it would
    // stay in force after this test.
    VeltrumTheme::instance()->setForcedBrightness(std::nullopt);
}

// Unlike the draft test, this one needs a full application with widgets, focus and a window
// system.
QTEST_MAIN(TestEventSheet)
#include "test_event_sheet.moc"
