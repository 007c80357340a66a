// The change watcher's reconnect rhythm and statuses, and how the workspace turns change
// events into quiet store reloads.
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include "state/audit_store.h"
#include "state/channels_store.h"
#include "state/import_store.h"
#include "state/patterns_store.h"
#include "state/review_store.h"
#include "state/schedule_store.h"
#include "state/scout_store.h"
#include "state/sources_store.h"
#include "state/watch_controller.h"
#include "state/workspace.h"
#include "unit/state/fake_api.h"
#include "support/run_task.h"

namespace {

// The type defaults to an empty string, so READY and heartbeat events can be built without naming
// an object type.
epg::ChangeEvent change(epg::ChangeEventKind kind, const char* type = "")
{
    epg::ChangeEvent e;
    e.set_kind(kind);
    e.set_object_type(type);
    return e;
}

epg::ChangeEvent ready()
{
    return change(epg::CHANGE_EVENT_KIND_READY);
}
epg::ChangeEvent updated(const char* type)
{
    return change(epg::CHANGE_EVENT_KIND_UPDATED, type);
}

// Runs a WatchController against a fake api and records what it reports. The members the
// controller uses are declared before it, so they exist when it is built and are destroyed after
// it. Its callbacks capture this, so a Watcher must stay where it was created.
struct Watcher {
    FakeApi api;
    QStringList changes;
    int readies = 0;
    int expiries = 0;
    WatchController controller{
        &api, [this](const epg::ChangeEvent& e) { changes << QString::fromStdString(e.object_type()); },
        [this] { ++readies; }};
    Watcher()
    {
        controller.setOnExpired([this] { ++expiries; });
    }

    // The timer is found by its object name, so renaming it in the controller makes this return
    // null and breaks the helpers below.
    QTimer* retryTimer() { return controller.findChild<QTimer*>(QStringLiteral("retryTimer")); }
    // Ends the current stream with an error and reports the delay the watcher then waits.
    int failStream(int code = 14)
    {
        // The signal is emitted directly, so the controller has to arm its timer while handling
        // it. The next line reads the result without turning the event loop, and -1 means that no
        // wait is pending.
        emit api.lastStream()->ended(ApiError(StatusCode(code), QStringLiteral("broken")));
        return retryTimer()->isActive() ? retryTimer()->interval() : -1;
    }
    // Lets the pending wait end now.
    bool retryNow()
    {
        // Counted before the timer is touched, so that only a stream opened by this retry
        // satisfies the condition.
        const size_t before = api.streams.size();
        // Restarting with 0 overwrites the interval and fires on a coming turn of the event loop,
        // which spares the tests the real delays. Read the delay through failStream() first,
        // because it is gone afterwards.
        retryTimer()->start(0);
        return turnUntil([&] { return api.streams.size() > before; });
    }
};

}  // namespace

// The first six tests drive the controller alone through Watcher. The others go through a whole
// Workspace, with its stores and its delayed flush, and judge it by the calls that reach the fake
// api.
class TestWatch : public QObject {
    Q_OBJECT
private slots:
    void backoffGrowsAndResetsAfterReady();
    void backoffStaysAt30Seconds();
    void eventsReachTheWorkspaceHandlers();
    void normalEndReconnectsToo();
    void stopDuringLongWaitReturnsAtOnce();
    void code16EndsTheSession();

    void burstGivesOneFlush();
    void eventWithoutOpenTimelineReloadsChannelsOnly();
    void flushTable_data();
    void flushTable();
    void readyReloadsWhatIsShown();
    void disposeStopsEverything();
};

void TestWatch::backoffGrowsAndResetsAfterReady()
{
    Watcher w;
    // The spy is attached before start(), so the change to connecting is counted too.
    QSignalSpy statuses(&w.controller, &WatchController::changed);
    w.controller.start();
    QCOMPARE(w.controller.status(), WatchStatus::connecting);
    QCOMPARE(w.api.streams.size(), size_t(1));

    QCOMPARE(w.failStream(), 1000);
    QCOMPARE(w.controller.status(), WatchStatus::reconnecting);
    QVERIFY(w.retryNow());
    QCOMPARE(w.failStream(), 2000);
    QVERIFY(w.retryNow());
    QCOMPARE(w.failStream(), 4000);
    QVERIFY(w.retryNow());
    QCOMPARE(w.controller.status(), WatchStatus::reconnecting);  // until READY

    emit w.api.lastStream()->received(ready());
    QCOMPARE(w.controller.status(), WatchStatus::live);
    QCOMPARE(w.readies, 1);
    // READY resets the delay: a fourth failure in a row would have waited 8000 ms, but this one
    // waits 1000 again.
    QCOMPARE(w.failStream(), 1000);
    // The repeated failures and retries before READY add nothing to the count, because the status
    // stayed at reconnecting all along.
    QCOMPARE(statuses.count(), 4);  // connecting, reconnecting, live, reconnecting
}

void TestWatch::backoffStaysAt30Seconds()
{
    Watcher w;
    w.controller.start();
    QList<int> waits;
    // No READY arrives in this loop, so the delay never resets. Eight rounds go past the first
    // 30000 twice, which shows that it is a ceiling and not just one more step.
    for (int i = 0; i < 8; ++i) {
        waits << w.failStream();
        QVERIFY(w.retryNow());
    }
    QCOMPARE(waits, (QList<int>{1000, 2000, 4000, 8000, 15000, 30000, 30000, 30000}));
}

void TestWatch::eventsReachTheWorkspaceHandlers()
{
    Watcher w;
    QSignalSpy statuses(&w.controller, &WatchController::changed);
    w.controller.start();
    FakeWatchStream* stream = w.api.lastStream();
    emit stream->received(ready());
    emit stream->received(change(epg::CHANGE_EVENT_KIND_HEARTBEAT));
    emit stream->received(updated("event"));
    // Even an event of unspecified kind is passed on when it names a type. Only READY and the
    // heartbeat are kept from the change handler here.
    emit stream->received(change(epg::CHANGE_EVENT_KIND_UNSPECIFIED, "channel"));
    QCOMPARE(w.changes, (QStringList{"event", "channel"}));
    QCOMPARE(w.readies, 1);
    QCOMPARE(statuses.count(), 2);  // connecting, live: the heartbeat changed nothing
}

void TestWatch::normalEndReconnectsToo()
{
    Watcher w;
    w.controller.start();
    emit w.api.lastStream()->received(ready());
    // No error value means the server closed the stream in the normal way. The watcher treats that
    // like a failure and waits the first delay, 1000 ms.
    emit w.api.lastStream()->ended(std::nullopt);
    QCOMPARE(w.controller.status(), WatchStatus::reconnecting);
    QCOMPARE(w.retryTimer()->interval(), 1000);
    QVERIFY(w.api.lastStream() == nullptr || w.api.lastStream()->cancelled);
}

void TestWatch::stopDuringLongWaitReturnsAtOnce()
{
    Watcher w;
    w.controller.start();
    // Six failures use up the waits from 1000 to the first 30000, so the seventh failure below
    // waits the full 30 seconds.
    for (int i = 0; i < 6; ++i) {
        w.failStream();
        QVERIFY(w.retryNow());
    }
    QCOMPARE(w.failStream(), 30000);
    w.controller.stop();
    QCOMPARE(w.controller.status(), WatchStatus::stopped);
    QCOMPARE(watchStatusText(w.controller.status()), QStringLiteral("Offline"));
    QVERIFY(!w.retryTimer()->isActive());
    const size_t opened = w.api.streams.size();
    // The timer check above covers the long wait. This short wait would catch a stream opened by
    // something stop() left queued in the event loop.
    QTest::qWait(20);
    QCOMPARE(w.api.streams.size(), opened);

    // A stop while the stream is open cancels it.
    w.controller.start();
    // Fetched before stop(), so the check looks at the very stream that was open.
    FakeWatchStream* stream = w.api.lastStream();
    w.controller.stop();
    QVERIFY(stream->cancelled);
    // Neither stop counts as an expired session; that callback is kept for code 16.
    QCOMPARE(w.expiries, 0);
}

// Code 16 is final where the default 14 leads to a retry: no timer is armed, the controller stops
// by itself and the expiry callback runs once, even though the session was live.
void TestWatch::code16EndsTheSession()
{
    Watcher w;
    w.controller.start();
    emit w.api.lastStream()->received(ready());
    QCOMPARE(w.failStream(16), -1);  // no retry
    QCOMPARE(w.controller.status(), WatchStatus::stopped);
    QVERIFY(w.controller.isStopped());
    QCOMPARE(w.expiries, 1);
}

void TestWatch::burstGivesOneFlush()
{
    auto api = std::make_unique<FakeApi>();
    // The workspace takes over the api, so the raw pointer is kept for inspection and is good only
    // while ws lives.
    FakeApi* fake = api.get();
    fake->responder = answerListsEmpty;
    Workspace ws(std::move(api), [] { return QDateTime::currentDateTimeUtc(); });
    // Opens a schedule before the events arrive. Without it the flush would have no timeline to
    // reload and getSchedule would not be called.
    run(ws.schedule()->setChannel("c1"));
    ws.start();
    emit fake->lastStream()->received(updated("event"));
    emit fake->lastStream()->received(updated("event"));
    emit fake->lastStream()->received(updated("channel"));
    // The second "event" is merged with the first, and the types keep the order in which they
    // arrived.
    QCOMPARE(ws.pending(), (QStringList{"event", "channel"}));
    QCOMPARE(fake->count("listChannels"), 0);  // nothing before the 200 ms are up
    QVERIFY(turnUntil([&] { return fake->count("listChannels") > 0; }));
    // Another full delay passes after the first flush began, so a second flush caused by the same
    // burst would show up in the counts.
    QTest::qWait(Workspace::flushDelayMs + 100);
    QCOMPARE(fake->count("getSchedule"), 2);  // setChannel's own load, then one from the flush
    QCOMPARE(fake->count("listChannels"), 2);  // "event" and "channel" each reload the channel list
    QVERIFY(ws.pending().isEmpty());
    QVERIFY(!ws.channels()->loading());  // quiet
}

void TestWatch::eventWithoutOpenTimelineReloadsChannelsOnly()
{
    auto api = std::make_unique<FakeApi>();
    FakeApi* fake = api.get();
    fake->responder = answerListsEmpty;
    Workspace ws(std::move(api), [] { return QDateTime::currentDateTimeUtc(); });
    ws.start();
    emit fake->lastStream()->received(updated("event"));
    QVERIFY(turnUntil([&] { return fake->count("listChannels") == 1; }));
    // With a timeline open, getSchedule comes before listChannels for this type, so it would
    // already have been recorded by now.
    QCOMPARE(fake->count("getSchedule"), 0);
}

// Which list calls one change of a type starts, with a schedule, sources and patterns
// channel open and the import and scout stores loaded, and an audit list showing.
void TestWatch::flushTable_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QStringList>("calls");
    QTest::newRow("channel") << "channel" << QStringList{"listChannels"};
    QTest::newRow("event") << "event" << QStringList{"getSchedule", "listChannels"};
    QTest::newRow("revision") << "revision" << QStringList{"listRevisions", "listChannels", "getSchedule"};
    QTest::newRow("batch") << "batch" << QStringList{"listBatches", "listChannels", "getSchedule"};
    QTest::newRow("pattern") << "pattern" << QStringList{"listPatterns", "getSchedule"};
    QTest::newRow("source") << "source" << QStringList{"listSources", "listProposals", "listChannels"};
    // The repeated name is intended: calls are compared as a list, so both their order and their
    // number matter.
    QTest::newRow("proposal") << "proposal" << QStringList{"listSources", "listProposals", "listProposals"};
    QTest::newRow("scout_run") << "scout_run" << QStringList{"listScoutRuns"};
    // A type the workspace doesn't know starts no reload of its own, but flushTable() still
    // expects the audit reload after it.
    QTest::newRow("unknown type") << "planet" << QStringList{};
}

void TestWatch::flushTable()
{
    QFETCH(QString, type);
    QFETCH(QStringList, calls);
    auto api = std::make_unique<FakeApi>();
    FakeApi* fake = api.get();
    fake->responder = answerListsEmpty;
    Workspace ws(std::move(api), [] { return QDateTime::currentDateTimeUtc(); });
    run(ws.schedule()->setChannel("c1"));
    run(ws.sources()->setChannel("c1"));
    run(ws.patterns()->setChannel("c1"));
    run(ws.imports()->reloadBatches());
    run(ws.scout()->reloadRuns());
    // A selected run whose result names a channel and a proposal, so the scout store has something
    // in focus when the change arrives.
    epg::ScoutRun focus;
    focus.set_id("r1");
    focus.set_state(epg::SCOUT_RUN_STATE_DONE);
    auto* result = focus.add_results();
    result->set_channel_id("c1");
    result->add_proposal_ids("p1");
    run(ws.scout()->select(focus));
    run(ws.audit()->reload());
    ws.start();
    // The setup made list calls of its own, so they are dropped here and only what the change
    // causes is compared.
    fake->calls.clear();

    emit fake->lastStream()->received(updated(type.toLatin1().constData()));
    // A fixed wait rather than turnUntil(), which would stop at the first call and miss any extra
    // ones.
    QTest::qWait(Workspace::flushDelayMs + 150);
    QStringList seen;
    for (const auto& c : fake->calls)
        seen << c->name;
    // After the reloads of the type, the audit list goes back to its first page.
    QCOMPARE(seen, calls + QStringList{"listAudit"});
}

void TestWatch::readyReloadsWhatIsShown()
{
    auto api = std::make_unique<FakeApi>();
    FakeApi* fake = api.get();
    fake->responder = answerListsEmpty;
    Workspace ws(std::move(api), [] { return QDateTime::currentDateTimeUtc(); });
    ws.start();
    emit fake->lastStream()->received(ready());
    // Checked without turning the event loop: READY reloads at once and does not go through the
    // 200 ms flush.
    QCOMPARE(fake->count("listChannels"), 1);
    QCOMPARE(fake->count("listRevisions"), 1);
    QCOMPARE(fake->calls.size(), size_t(2));  // nothing else is shown yet

    run(ws.patterns()->setChannel("c1"));
    run(ws.imports()->reloadBatches());
    run(ws.audit()->reload());
    fake->calls.clear();
    fake->responder = {};  // leave the answers waiting to see what is loud and what is quiet
    // A second READY is what a reconnect brings. Stores loaded since the first one now join in,
    // while the schedule and sources, never opened here, stay out.
    emit fake->lastStream()->received(ready());
    QStringList seen;
    for (const auto& c : fake->calls)
        seen << c->name;
    QCOMPARE(seen, (QStringList{"listChannels", "listRevisions", "listPatterns", "listBatches", "listAudit"}));
    QVERIFY(!ws.channels()->loading());  // loaded before, so quiet now
    QVERIFY(!ws.patterns()->loading());
    QVERIFY(ws.audit()->loading());  // the audit list reloads visibly
}

void TestWatch::disposeStopsEverything()
{
    auto api = std::make_unique<FakeApi>();
    FakeApi* fake = api.get();
    Workspace ws(std::move(api), [] { return QDateTime::currentDateTimeUtc(); });
    ws.start();
    start(ws.channels()->reload());
    // Leaves a flush pending, so that dispose() has to drop it as well as cancel the stream.
    emit fake->lastStream()->received(updated("channel"));
    FakeWatchStream* stream = fake->lastStream();
    ws.dispose();
    QVERIFY(stream->cancelled);
    QCOMPARE(ws.watcher()->status(), WatchStatus::stopped);
    QVERIFY(ws.channels()->disposed() && ws.audit()->disposed());
    QVERIFY(fake->trace->closed);
    QTest::qWait(Workspace::flushDelayMs + 50);
    // The single call is the reload started above; a surviving flush would have made it two.
    QCOMPARE(fake->count("listChannels"), 1);  // the pending flush never ran
}

// Provides a core application without a GUI, enough for the event loop that the timers and waits
// need.
QTEST_GUILESS_MAIN(TestWatch)
#include "test_watch.moc"
