// The eight stores against a fake API whose answers come in whatever order the test
// gives them.
#include <cmath>
#include <limits>

#include <QSignalSpy>
#include <QTest>

#include "state/audit_store.h"
#include "state/channels_store.h"
#include "state/import_store.h"
#include "state/patterns_store.h"
#include "state/review_store.h"
#include "state/schedule_store.h"
#include "state/scout_store.h"
#include "state/sources_store.h"
#include "unit/state/fake_api.h"
#include "support/run_task.h"

namespace {

// Drives the stores against a fake API, with small builders for the messages its answers carry.
// start() runs a store's task up to the answer it waits for; the test then resolves or fails the
// requests in an order it picks, and the task goes on at once, so the next line can check the
// state. Where the order is of no interest, a responder answers each request as it is made and
// run() takes the task to its end. Many tests let an answer come late: the newest channel, window,
// file or probe must win over an older request that is still out.
epg::ChannelHealth channel(const char* id, const char* name = "", double hoursNow = 48, int pending = 0,
                           epg::SourceState state = epg::SOURCE_STATE_APPROVED, const char* error = "")
{
    epg::ChannelHealth c;
    c.set_id(id);
    c.set_name(name);
    c.set_hours_covered_now(hoursNow);
    c.set_pending_revisions(pending);
    c.set_source_state(state);
    c.set_last_error(error);
    return c;
}

// The version matters in the write tests, where the store must send back the one it was handed.
// Events made without one have version 1.
epg::Event makeEvent(const char* id, bool conflict = false, qint64 version = 1)
{
    epg::Event e;
    e.set_id(id);
    e.set_conflict(conflict);
    e.set_version(version);
    return e;
}

epg::GetScheduleResponse schedule(std::initializer_list<const char*> ids)
{
    epg::GetScheduleResponse r;
    for (const char* id : ids)
        *r.add_events() = makeEvent(id);
    return r;
}

// Each revision is pending, and its version is what accept and reject send along with the id.
epg::Revision revision(qint64 id, qint64 version = 1)
{
    epg::Revision r;
    r.set_id(id);
    r.set_status(epg::REVISION_STATUS_PENDING);
    r.set_version(version);
    return r;
}

// Keeps the store's order, so a comparison with this list checks the order of the events as well
// as their presence.
QStringList eventIds(const ScheduleStore& store)
{
    QStringList ids;
    for (const auto& e : store.events())
        ids << QString::fromStdString(e.id());
    return ids;
}

// The text must end in Z. Without an offset Qt::ISODate gives local time, and the window checks
// would then depend on the machine's time zone.
QDateTime utc(const char* text)
{
    return QDateTime::fromString(QString::fromLatin1(text), Qt::ISODate);
}

epg::ScoutRun scoutRun(const char* id, epg::ScoutRunState state = epg::SCOUT_RUN_STATE_DONE)
{
    epg::ScoutRun r;
    r.set_id(id);
    r.set_state(state);
    return r;
}

// The coverage days sit in the nested source and the confidence on the proposal itself. These are
// the two values the order of candidates rests on.
epg::Proposal proposal(const char* id, int days, double confidence)
{
    epg::Proposal p;
    p.set_id(id);
    p.mutable_source()->set_coverage_days(days);
    p.set_confidence(confidence);
    return p;
}

}  // namespace

// Each test has its own FakeApi, declared before the store so that it outlives it. The slots are
// grouped by store.
class TestStores : public QObject {
    Q_OBJECT
private slots:
    void channelFilters_data();
    void channelFilters();
    void channelCountsIgnoreFilters();
    void setModeReplacesInPlace();
    void fetchNowClearsItsMarkOnFailure();

    void scheduleWindow();
    void scheduleKeepsLastReloadStarted();
    void scheduleWithoutChannelAsksNothing();
    void scheduleWritesReloadQuietly();

    void decisionsRunOneAfterTheOther();
    void diffsLoadOnceAndRetryAfterFailure();

    void auditPages();
    void auditFailedPageKeepsToken();

    void sourcesDropAnswerForChannelLeft();
    void probeKeepsItsOwnError();
    void sourcesSwitchDropsTheOldChannelsAnswers();
    void probesDoNotOverlap();
    void patternsDropAnswerForChannelLeft();
    void patternsIgnoreFailureForChannelLeft();
    void patternSaveCreatesOrUpdates();

    void importRefusesBadFileLocally();
    void importPreviewAndCommit();
    void importFailedCommitKeepsPreview();
    void importDropsPreviewOfEarlierFile();
    void importCommitKeepsFileChosenMeanwhile();

    void scoutWithoutService();
    void scoutStartFocusesNewRun();
    void scoutCancelUpdatesFocus();
    void scoutCandidatesOfChannel();
};

void TestStores::channelFilters_data()
{
    QTest::addColumn<int>("filter");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("shown");
    QTest::newRow("all") << int(ChannelFilter::all) << "" << QStringList{"a", "b", "c", "d", "e"};
    // The limit is strict: 24 is not below 24, but 23.9 is. Channel c has NaN hours, and every
    // less-than comparison with NaN is false, so it does not count as stale.
    QTest::newRow("stale: 24 h is not, 23.9 is, NaN is not") << int(ChannelFilter::stale) << "" << QStringList{"b"};
    QTest::newRow("no source") << int(ChannelFilter::noSource) << "" << QStringList{"c"};
    QTest::newRow("errors") << int(ChannelFilter::errors) << "" << QStringList{"d"};
    // The text is trimmed and its case ignored, then both conditions must hold: "news" fits a and
    // e, pending fits b and e, which leaves e.
    QTest::newRow("pending and a word in the name") << int(ChannelFilter::pending) << "  NEWS " << QStringList{"e"};
    // No name in the data contains a b, so this match can come only from the id.
    QTest::newRow("word in the id, any case") << int(ChannelFilter::all) << "B" << QStringList{"b"};
    QTest::newRow("only spaces filter nothing")
        << int(ChannelFilter::all) << "   " << QStringList{"a", "b", "c", "d", "e"};
    QTest::newRow("substring, not prefix") << int(ChannelFilter::all) << "ews" << QStringList{"a", "e"};
    QTest::newRow("pending") << int(ChannelFilter::pending) << "" << QStringList{"b", "e"};
}

void TestStores::channelFilters()
{
    QFETCH(int, filter);
    QFETCH(QString, text);
    QFETCH(QStringList, shown);
    FakeApi api;
    api.responder = [](FakeCall& c) {
        // The data behind the table. Each special case sits in few channels: c alone has no
        // source, d alone has an error, b and e have pending revisions.
        c.resolve(QList<epg::ChannelHealth>{
            channel("a", "World News", 24),
            channel("b", "Sports", 23.9, 4),
            channel("c", "Movies", std::numeric_limits<double>::quiet_NaN(), 0, epg::SOURCE_STATE_NONE),
            channel("d", "Kids", 48, 0, epg::SOURCE_STATE_APPROVED, "feed down"),
            channel("e", "Local News", 30, 1),
        });
    };
    ChannelsStore store(&api);
    run(store.reload());
    store.setFilters(ChannelFilter(filter), text);
    QStringList ids;
    // The ids are gathered in the order of filtered(), so the rows also require that filtering
    // keeps the order of the list.
    for (const auto& c : store.filtered())
        ids << QString::fromStdString(c.id());
    QCOMPARE(ids, shown);
}

void TestStores::channelCountsIgnoreFilters()
{
    FakeApi api;
    api.responder = [](FakeCall& c) {
        // Channels a and c have no source, which gives 2. The pending revisions are 2 + 3 + 0 = 5.
        c.resolve(QList<epg::ChannelHealth>{channel("a", "", 1, 2, epg::SOURCE_STATE_NONE), channel("b", "", 1, 3),
                                            channel("c", "", 1, 0, epg::SOURCE_STATE_NONE)});
    };
    ChannelsStore store(&api);
    run(store.reload());
    // This filter hides every channel, so counts taken from the filtered list would come out as 0.
    store.setFilters(ChannelFilter::errors, QStringLiteral("zzz"));
    QVERIFY(store.filtered().isEmpty());
    QCOMPARE(store.noSourceCount(), 2);
    QCOMPARE(store.pendingTotal(), 5);
    QCOMPARE(store.byId("b")->pending_revisions(), 3);
    // An unknown id gives an empty result, which callers have to test before they use it.
    QVERIFY(!store.byId("x"));
}

void TestStores::setModeReplacesInPlace()
{
    FakeApi api;
    ChannelsStore store(&api);
    start(store.reload());
    api.next("listChannels")->resolve(QList<epg::ChannelHealth>{channel("a"), channel("b"), channel("c")});

    // The middle channel is chosen on purpose: an answer put at the front or the end of the list
    // would show up below.
    auto write = start(store.setMode(store.channels()[1], epg::CHANNEL_MODE_MANUAL));
    // The answer also changes the name, which the write did not ask for. So the store must take
    // over the whole answer and not just set the mode.
    auto answer = channel("b", "B renamed");
    answer.set_mode(epg::CHANNEL_MODE_MANUAL);
    api.next("setMode")->resolve(answer);
    QCOMPARE(write.get().name(), "B renamed");
    QCOMPARE(store.channels()[1].name(), "B renamed");
    QCOMPARE(store.channels()[1].mode(), epg::CHANNEL_MODE_MANUAL);
    QCOMPARE(store.channels().size(), 3);
    QCOMPARE(api.count("listChannels"), 1);  // no reload
}

void TestStores::fetchNowClearsItsMarkOnFailure()
{
    FakeApi api;
    ChannelsStore store(&api);
    auto fetch = start(store.fetchNow("a"));
    // The mark is set before the answer comes, and it is kept per channel id. The list was never
    // loaded here, so the mark does not depend on it.
    QVERIFY(store.fetching().contains("a"));
    api.next("fetchNow")->fail(StatusCode::unavailable, QStringLiteral("Cannot reach the server (UNAVAILABLE)."));
    // The mark must go on failure too, or the channel would look as if it were being fetched for
    // good.
    QVERIFY(!store.fetching().contains("a"));
    QCOMPARE(fetch.error<ApiError>()->code(), StatusCode::unavailable);
}

void TestStores::scheduleWindow()
{
    FakeApi api;
    // The tests below look at the windows asked for, so empty schedules will do as answers.
    api.responder = [](FakeCall& c) { c.resolve(epg::GetScheduleResponse()); };
    QDateTime now = utc("2026-11-18T03:00:00Z");  // Wednesday, 11:00 in Manila
    // The store gets its clock as a function. It reads the variable by reference, so a later
    // change of now moves the store's idea of today.
    ScheduleStore store(&api, [&] { return now; });
    // Manila is eight hours ahead of UTC, so its 18 November begins at 16:00 UTC on the 17th. The
    // anchor is the start of the local day, not the current time.
    QCOMPARE(store.anchor(), utc("2026-11-17T16:00:00Z"));
    QCOMPARE(store.from(), store.anchor());
    // The end is the start of the next local day, 24 hours on, as the store starts out in the day
    // view.
    QCOMPARE(store.to(), utc("2026-11-18T16:00:00Z"));

    run(store.setChannel("c1"));
    run(store.setView(TimelineView::week));
    // The anchor is a Wednesday. The week starts two days earlier, on Monday the 16th in Manila,
    // which is 16:00 UTC on the 15th.
    QCOMPARE(store.from(), utc("2026-11-15T16:00:00Z"));  // Monday 00:00 Manila
    QCOMPARE(store.to(), utc("2026-11-22T16:00:00Z"));
    const auto last = api.named("getSchedule").back();
    // The request carries the same start and end that the store shows, so the data fits the window
    // on screen.
    QCOMPARE(last->args, (QVariantList{"c1", utc("2026-11-15T16:00:00Z"), utc("2026-11-22T16:00:00Z")}));

    // One step in the week view is seven days: the anchor goes from the 17th to the 24th and stays
    // on the same weekday.
    run(store.shift(1));
    QCOMPARE(store.anchor(), utc("2026-11-24T16:00:00Z"));
    run(store.setView(TimelineView::day));
    QCOMPARE(store.from(), utc("2026-11-24T16:00:00Z"));  // the anchor day, not its Monday
    // In the day view one step is a single day, here back from the 24th to the 23rd.
    run(store.shift(-1));
    QCOMPARE(store.from(), utc("2026-11-23T16:00:00Z"));

    // 20:00 UTC is 04:00 on 2 December in Manila, so the anchor becomes 16:00 UTC on the 1st.
    // Going by the UTC date would give 30 November.
    now = utc("2026-12-01T20:00:00Z");  // already 2 December in Manila
    run(store.today());
    QCOMPARE(store.anchor(), utc("2026-12-01T16:00:00Z"));
}

void TestStores::scheduleKeepsLastReloadStarted()
{
    FakeApi api;
    ScheduleStore store(&api, [] { return utc("2026-11-18T03:00:00Z"); });
    start(store.setChannel("c1"));
    // The first request is still unanswered, so from here two windows are asked for at the same
    // time.
    start(store.shift(1));
    QCOMPARE(api.count("getSchedule"), 2);
    // named() lists the requests of this name in the order they were made, answered ones included.
    // Unlike next(), it lets the test answer the newer one first.
    auto calls = api.named("getSchedule");
    calls[1]->resolve(schedule({"second", "clash"}));
    calls[0]->resolve(schedule({"first"}));  // the older answer comes last
    QCOMPARE(eventIds(store), (QStringList{"second", "clash"}));
    QVERIFY(store.loaded() && !store.loading());

    // Nor does an older failure: another channel's refusal is not this window's error.
    start(store.setChannel("c2"));
    start(store.setChannel("c3"));
    // The list is asked for again to include the new requests. The first two keep their places, so
    // c2 is number 2 and c3 number 3.
    calls = api.named("getSchedule");
    calls[3]->resolve(schedule({"third"}));
    calls[2]->fail(StatusCode::permissionDenied, QStringLiteral("not your channel"));
    QVERIFY(!store.error());
    QCOMPARE(eventIds(store), QStringList{"third"});

    // While the newest runs, an older one that ends leaves the loading state to it.
    start(store.shift(1));
    // The newest reload is a quiet one, started while a normal one shows as loading. It inherits
    // that state and must be the one to end it.
    start(store.reload(true));
    calls = api.named("getSchedule");
    calls[4]->resolve(schedule({"old"}));
    // If the older answer ended the loading state, the store would look settled while the data
    // that counts is still on its way.
    QVERIFY(store.loading());
    QCOMPARE(eventIds(store), QStringList{"third"});
    calls[5]->resolve(schedule({"new"}));
    QVERIFY(!store.loading());
    QCOMPARE(eventIds(store), QStringList{"new"});
}

void TestStores::scheduleWithoutChannelAsksNothing()
{
    FakeApi api;
    ScheduleStore store(&api, [] { return utc("2026-11-18T03:00:00Z"); });
    QSignalSpy spy(&store, &BaseStore::changed);
    run(store.reload());
    // Moving the window needs no channel, but with none set there is nothing to ask for, and
    // listeners hear nothing.
    run(store.shift(1));
    QCOMPARE(api.calls.size(), size_t(0));
    QCOMPARE(spy.count(), 0);
    QVERIFY(!store.loading());
}

void TestStores::scheduleWritesReloadQuietly()
{
    FakeApi api;
    ScheduleStore store(&api, [] { return utc("2026-11-18T03:00:00Z"); });
    start(store.setChannel("c1"));
    auto first = epg::GetScheduleResponse();
    *first.add_events() = makeEvent("e1", true);
    *first.add_events() = makeEvent("e2", false);
    *first.add_events() = makeEvent("e3", true);
    api.next("getSchedule")->resolve(first);
    // Of the three events e1 and e3 are in conflict, which makes 2.
    QCOMPARE(store.conflicts(), 2);

    auto update = start(store.update(makeEvent("e1", true, 7), true));
    // The id, the version the caller held and the flag go out. The version lets the server refuse
    // a write based on an old copy, as the delete below shows.
    QCOMPARE(api.next("updateEvent")->args, (QVariantList{"e1", qint64(7), true}));
    api.next("updateEvent")->resolve(makeEvent("e1", false, 8));
    QVERIFY(!store.loading());  // the reload after a write is quiet
    api.next("getSchedule")->resolve(schedule({"e1"}));
    // The caller gets the answer of the write itself, version 8. The event from the reload has
    // version 1, so the two cannot be mixed up here.
    QCOMPARE(update.get().version(), 8);
    QCOMPARE(eventIds(store), QStringList{"e1"});

    auto del = start(store.remove(makeEvent("e1", false, 8)));
    api.next("deleteEvent")->fail(StatusCode::aborted, QStringLiteral("changed"));
    QCOMPARE(del.error<ApiError>()->code(), StatusCode::aborted);
    QVERIFY(!store.error());
    // The two are the load from setChannel and the quiet reload after the update.
    QCOMPARE(api.count("getSchedule"), 2);  // no reload after a failed write
}

void TestStores::decisionsRunOneAfterTheOther()
{
    FakeApi api;
    ReviewStore store(&api);
    // Each revision has a version of its own, so a mix-up between them would show in the
    // arguments.
    auto decision = start(store.accept({revision(1, 5), revision(2, 6), revision(3, 7)}));
    QCOMPARE(api.count("accept"), 1);  // one at a time
    QCOMPARE(api.next("accept")->args, (QVariantList{qint64(1), qint64(5), QString()}));
    api.next("accept")->resolve(revision(1));
    // A failure in the middle does not stop the run: the third revision is still asked for on the
    // next line.
    api.next("accept")->fail(StatusCode::aborted, QStringLiteral("Revision 2 was changed by someone else."));
    api.next("accept")->resolve(revision(3));
    QVERIFY(!decision.done());  // waits for the quiet reload
    QVERIFY(!store.loading());
    // One reload follows the whole batch, not one per decision. It brings back revision 2, which
    // is still pending, with a new version.
    api.next("listRevisions")->resolve(QList<epg::Revision>{revision(2, 9)});
    const DecideResult result = decision.get();
    QCOMPARE(result.done, 2);
    // Failures are collected in the result and not thrown. Each is a pair of the revision's id and
    // the message, so the user can be told which ones need another look.
    QCOMPARE(result.failed.size(), size_t(1));
    QCOMPARE(result.failed[0].first, 2);
    QCOMPARE(result.failed[0].second, QStringLiteral("Revision 2 was changed by someone else."));

    // This uses version 9 from the reload; the version 6 sent before was the one refused.
    auto rejection = start(store.reject({revision(2, 9)}, QStringLiteral("wrong feed")));
    QCOMPARE(api.next("reject")->args, (QVariantList{qint64(2), qint64(9), QStringLiteral("wrong feed")}));
    api.next("reject")->resolve(revision(2));
    // The rejection has gone through by now. The failed reload after it must not make it look
    // undone, so the count is still 1.
    api.next("listRevisions")->fail(StatusCode::unavailable, QStringLiteral("down"));
    QCOMPARE(rejection.get().done, 1);  // a decision never fails as a whole
}

void TestStores::diffsLoadOnceAndRetryAfterFailure()
{
    FakeApi api;
    ReviewStore store(&api);
    start(store.reload());
    api.next("listRevisions")->resolve(QList<epg::Revision>{revision(1), revision(2)});

    start(store.loadDiff(1));
    start(store.loadDiff(1));  // already in flight
    // The second call finds revision 1 marked as loading and returns without a request of its own.
    QCOMPARE(api.count("getDiff"), 1);
    QVERIFY(store.loadingDiffs().contains(1));
    api.next("getDiff")->fail(StatusCode::notFound, QStringLiteral("no such revision"));
    // Errors are kept by revision id, apart from the store's general error, so one broken diff
    // does not affect the others.
    QCOMPARE(store.diffErrors().value(1), QStringLiteral("no such revision"));

    start(store.loadDiff(1));  // retried after the failure
    // The old error goes as soon as the retry starts, before its answer is known.
    QVERIFY(!store.diffErrors().contains(1));
    api.next("getDiff")->resolve(epg::RevisionDiff());
    start(store.loadDiff(2));
    api.next("getDiff")->fail(StatusCode::internal, QStringLiteral("broken"));
    start(store.loadDiff(1));
    // The three are the failed and the successful try for revision 1 and the one for revision 2.
    QCOMPARE(api.count("getDiff"), 3);  // a loaded diff is not asked for again
    QVERIFY(store.diffs().contains(1));

    start(store.reload(true));
    // Revision 1 is missing from this list, so its diff is dropped with it. Revision 2 is still
    // there.
    api.next("listRevisions")->resolve(QList<epg::Revision>{revision(2)});
    QVERIFY(!store.diffs().contains(1));  // its revision is gone
    QVERIFY(store.diffErrors().contains(2));  // errors are kept
}

void TestStores::auditPages()
{
    FakeApi api;
    AuditStore store(&api);
    // The spaces around the user and the object id are taken off, as the request checked below
    // shows.
    store.setFilters(QStringLiteral("  ana "), QStringLiteral("batch"), QStringLiteral(" b-1 "));
    QCOMPARE(api.calls.size(), size_t(0));  // filters alone load nothing

    // Builds a page of n entries whose ids count down from the given one. The three pages below
    // hold 250 to 151, 150 to 51 and 50 to 1, which makes 250 entries without gaps.
    auto page = [](int from, int n, const char* next) {
        epg::ListAuditResponse r;
        for (int i = 0; i < n; ++i)
            r.add_entries()->set_id(from - i);
        r.set_next_page_token(next);
        return r;
    };
    start(store.reload());
    // The fake keeps the request as a std::any. The cast must name the exact type, otherwise it
    // throws.
    const auto first = std::any_cast<epg::ListAuditRequest>(api.next("listAudit")->request);
    QCOMPARE(first.page_size(), 100);
    QCOMPARE(first.user(), "ana");
    QCOMPARE(first.object_type(), "batch");
    QCOMPARE(first.object_id(), "b-1");
    QCOMPARE(first.page_token(), "");
    api.next("listAudit")->resolve(page(250, 100, "p2"));

    start(store.loadMore());
    QVERIFY(store.loading());
    start(store.loadMore());  // while a page is loading: nothing
    QCOMPARE(api.count("listAudit"), 2);
    QCOMPARE(api.next("listAudit")->args, QVariantList{"p2"});
    api.next("listAudit")->resolve(page(150, 100, "p3"));
    start(store.loadMore());
    // An empty token marks the last page. The store turns it into no token at all, and that is
    // what stops further loading.
    api.next("listAudit")->resolve(page(50, 50, ""));
    QCOMPARE(store.entries().size(), 250);
    QVERIFY(!store.nextPageToken());
    start(store.loadMore());  // after the last page: nothing
    QCOMPARE(api.count("listAudit"), 3);

    start(store.reload());  // back to the first page
    api.next("listAudit")->resolve(page(251, 100, "q2"));
    // A reload replaces the entries: 100 are left, where adding to them would have made 350.
    QCOMPARE(store.entries().size(), 100);
    QCOMPARE(store.entries().first().id(), 251);
}

void TestStores::auditFailedPageKeepsToken()
{
    FakeApi api;
    AuditStore store(&api);
    epg::ListAuditResponse firstPage;
    firstPage.add_entries()->set_id(9);
    firstPage.set_next_page_token("p2");
    start(store.reload());
    api.next("listAudit")->resolve(firstPage);

    auto more = start(store.loadMore());
    api.next("listAudit")->fail(StatusCode::unavailable, QStringLiteral("Cannot reach the server (down)."));
    // Like a reload, loadMore() ends normally when its request fails, and the failure shows in the
    // store's error.
    QVERIFY(more.done() && !more.failed());
    QCOMPARE(store.error()->code(), StatusCode::unavailable);
    // The token moves on only when a page has arrived. Dropping it here would cut off the rest of
    // the log, and moving it would leave a gap.
    QCOMPARE(store.nextPageToken(), std::optional<QString>("p2"));
    QCOMPARE(store.entries().size(), 1);
    QVERIFY(!store.loading());

    start(store.loadMore());
    QCOMPARE(api.next("listAudit")->args, QVariantList{"p2"});  // the same page again
    api.next("listAudit")->resolve(epg::ListAuditResponse());
    QCOMPARE(store.error()->code(), StatusCode::unavailable);  // a further page does not clear the error
}

void TestStores::sourcesDropAnswerForChannelLeft()
{
    FakeApi api;
    SourcesStore store(&api);
    start(store.setChannel("c1"));
    QCOMPARE(api.next("listSources")->args, QVariantList{"c1"});
    QCOMPARE(api.next("listProposals")->args, (QVariantList{"c1", false}));  // both asked together

    start(store.setChannel("c2"));
    // The switch empties the list at once, so nothing of the old channel shows under the new one.
    QVERIFY(store.sources().isEmpty());
    epg::Source old;
    old.set_id("s-old");
    // next() gives the oldest unanswered request, which is still the one for c1. The requests for
    // c2 wait behind it.
    api.next("listSources")->resolve(QList<epg::Source>{old});
    api.next("listProposals")->resolve(QList<epg::Proposal>{});
    QVERIFY(store.sources().isEmpty());  // c1's answer is dropped

    epg::Source fresh;
    fresh.set_id("s-new");
    api.next("listSources")->resolve(QList<epg::Source>{fresh});
    // The sources have arrived, but the proposals fail. The store then takes neither, so the two
    // lists on screen come from the same load.
    api.next("listProposals")->fail(StatusCode::internal, QStringLiteral("broken"));
    QVERIFY(store.sources().isEmpty());  // both lists must arrive
    QCOMPARE(store.error()->message(), QStringLiteral("broken"));

    auto approve = start(store.approve(fresh, epg::SOURCE_USE_PRODUCTION));
    // The source was built without a version, so the message's default of 0 is what goes out.
    QCOMPARE(api.next("approve")->args, (QVariantList{"s-new", int(epg::SOURCE_USE_PRODUCTION), qint64(0)}));
    api.next("approve")->resolve(fresh);
    // A successful write loads both lists again. The approval is done once they are in, and the
    // good load clears the earlier error.
    api.next("listSources")->resolve(QList<epg::Source>{fresh});
    api.next("listProposals")->resolve(QList<epg::Proposal>{});
    QVERIFY(approve.done());
    QCOMPARE(store.sources().size(), 1);
    QVERIFY(!store.error());
}

void TestStores::probeKeepsItsOwnError()
{
    FakeApi api;
    SourcesStore store(&api);
    auto probe = start(store.probeUrl(QStringLiteral("  https://feeds.example/x.xml "), QStringLiteral("xmltv")));
    QVERIFY(store.probing());
    // The spaces around the address are taken off before it is sent.
    QCOMPARE(api.next("probeFeed")->args, (QVariantList{"https://feeds.example/x.xml", "xmltv"}));
    api.next("probeFeed")->fail(StatusCode::invalidArgument, QStringLiteral("That is not an XMLTV feed."));
    // A failed probe is a result to show, not a failure of the task, so the caller has nothing to
    // catch.
    QVERIFY(probe.done() && !probe.failed());
    QVERIFY(!store.probing());
    // The message is kept apart from the store's error, so a mistyped address does not look like a
    // failed load of the channel.
    QCOMPARE(store.probeError(), std::optional<QString>("That is not an XMLTV feed."));
    QVERIFY(!store.error());
    store.clearProbe();
    QVERIFY(!store.probeError());
}

void TestStores::sourcesSwitchDropsTheOldChannelsAnswers()
{
    FakeApi api;
    SourcesStore store(&api);
    start(store.setChannel("c1"));
    api.next("listSources")->fail(StatusCode::unavailable, QStringLiteral("Cannot reach the server (UNAVAILABLE)."));
    // The other list does arrive, but one failure is enough to set the error for the load.
    api.next("listProposals")->resolve(QList<epg::Proposal>{});
    QVERIFY(store.error());

    // A slow reload and a probe, both for c1, still out when the user picks c2.
    start(store.reload());
    auto probe = start(store.probeUrl(QStringLiteral("https://feeds.example/c1.xml"), QStringLiteral("xmltv")));
    // Three things are out from here: the reload and the probe for c1, and the load for c2.
    start(store.setChannel("c2"));
    QVERIFY(!store.error());  // c1's failure is not c2's
    // The probe is given up at once, although its request has not been answered.
    QVERIFY(!store.probing());
    QVERIFY(store.loading());

    epg::Source old;
    old.set_id("s-c1");
    // The oldest requests are answered first, so this list and the failure below belong to c1's
    // reload.
    api.next("listSources")->resolve(QList<epg::Source>{old});
    api.next("listProposals")->fail(StatusCode::internal, QStringLiteral("broken"));
    epg::ProbeFeedResponse c1Feed;
    c1Feed.add_channels()->set_feed_channel_id("c1");
    api.next("probeFeed")->resolve(c1Feed);
    // An abandoned task still runs to its normal end; it just leaves the store alone.
    QVERIFY(probe.done() && !probe.failed());
    QVERIFY(store.sources().isEmpty());
    QVERIFY(!store.error());
    QVERIFY(!store.probeResult() && !store.probeError());
    QVERIFY(store.loading());  // c2's own load still runs

    api.next("listSources")->resolve(QList<epg::Source>{});
    api.next("listProposals")->resolve(QList<epg::Proposal>{});
    // These were c2's own answers, and two empty lists count as loaded.
    QVERIFY(!store.loading() && store.loaded());
}

void TestStores::probesDoNotOverlap()
{
    FakeApi api;
    SourcesStore store(&api);
    auto first = start(store.probeUrl(QStringLiteral("https://feeds.example/old.xml"), QStringLiteral("xmltv")));
    // The second probe does not wait for the first. Both requests are out, and from now on only
    // the later one may fill in the result.
    auto second = start(store.probeUrl(QStringLiteral("https://feeds.example/new.json"), QStringLiteral("json")));
    epg::ProbeFeedResponse oldFeed;
    oldFeed.set_bytes(10);
    api.next("probeFeed")->resolve(oldFeed);  // the first answer comes first, and is not the one asked last
    QVERIFY(first.done());
    // The dropped answer must not end the probing state either, since the second probe is still
    // out.
    QVERIFY(store.probing() && !store.probeResult());
    api.next("probeFeed")->fail(StatusCode::failedPrecondition, QStringLiteral("The feed is not JSON."));
    QVERIFY(second.done() && !store.probing());
    QCOMPARE(store.probeError(), std::optional<QString>("The feed is not JSON."));

    // A cleared probe (the sheet opened again) never fills in later either.
    start(store.probeUrl(QStringLiteral("https://feeds.example/x.xml"), QStringLiteral("xmltv")));
    // Clearing also gives up a running probe, so the late answer below finds nothing waiting for
    // it.
    store.clearProbe();
    QVERIFY(!store.probing());
    api.next("probeFeed")->resolve(oldFeed);
    QVERIFY(!store.probeResult() && !store.probing());
}

void TestStores::patternsDropAnswerForChannelLeft()
{
    FakeApi api;
    PatternsStore store(&api);
    start(store.setChannel("c1"));
    start(store.setChannel("c2"));
    epg::Pattern p;
    p.set_id("p-c1");
    // This answers c1's request, the older of the two. Its pattern must not turn up under c2.
    api.next("listPatterns")->resolve(QList<epg::Pattern>{p});
    QVERIFY(store.patterns().isEmpty());
    api.next("listPatterns")->resolve(QList<epg::Pattern>{});
    // An empty list is a valid answer: c2 has no patterns, but it has been loaded.
    QVERIFY(store.loaded());
}

void TestStores::patternsIgnoreFailureForChannelLeft()
{
    FakeApi api;
    PatternsStore store(&api);
    start(store.setChannel("c1"));
    start(store.setChannel("c2"));
    api.next("listPatterns")->fail(StatusCode::unavailable, QStringLiteral("Cannot reach the server (UNAVAILABLE)."));
    // c2 is still loading: no error of c1's, and not loaded.
    QVERIFY(!store.error());
    // If c1's failure ended the loading state, c2 would look finished with nothing to show.
    QVERIFY(!store.loaded() && store.loading());
    api.next("listPatterns")->fail(StatusCode::notFound, QStringLiteral("No channel c2."));
    QCOMPARE(store.error()->message(), QStringLiteral("No channel c2."));
    // A channel whose first load fails is no longer loading but not loaded either, so it can be
    // told apart from one with no patterns.
    QVERIFY(!store.loaded() && !store.loading());
}

void TestStores::patternSaveCreatesOrUpdates()
{
    FakeApi api;
    // Creates and updates get their own pattern back as the answer. A delete would be left
    // unanswered, and none is expected here.
    api.responder = [](FakeCall& c) {
        if (c.name == "listPatterns")
            c.resolve(QList<epg::Pattern>{});
        else if (c.name != "deletePattern")
            c.resolve(std::any_cast<epg::Pattern>(c.request));
    };
    PatternsStore store(&api);
    run(store.setChannel("c1"));
    // A pattern without an id is new to the server, so save() creates it. The one below has an id
    // and is updated.
    epg::Pattern fresh;
    fresh.set_label("Weekdays");
    run(store.save(fresh));
    epg::Pattern known;
    known.set_id("p1");
    known.set_version(3);
    run(store.save(known));
    QCOMPARE(api.count("createPattern"), 1);
    // next() gives a null pointer when no request of that name is waiting, so a test must be sure
    // there is one before using it.
    QCOMPARE(api.next("deletePattern"), nullptr);
    QCOMPARE(api.named("updatePattern")[0]->args, QVariantList{qint64(3)});
    // The three are the load from setChannel and one after each save.
    QCOMPARE(api.count("listPatterns"), 3);  // each write reloads
}

void TestStores::importRefusesBadFileLocally()
{
    FakeApi api;
    ImportStore store(&api);
    // The header lacks the title column. The check on the client finds this, so the file never
    // reaches the server.
    run(store.setFile(QStringLiteral("bad.csv"), "channel_id,date,start,end\nc1,2026-11-18,06:00,07:00\n"));
    QCOMPARE(store.check()->problems, QStringList{"The header has no \"title\" column."});
    QCOMPARE(api.calls.size(), size_t(0));
    QVERIFY(!store.canCommit());
    auto commit = start(store.commit());
    // Committing without a usable preview gives an ApiError like a refused request, so callers
    // need only one way to handle both.
    QCOMPARE(commit.error<ApiError>()->message(), QStringLiteral("Nothing to commit."));
}

void TestStores::importPreviewAndCommit()
{
    FakeApi api;
    ImportStore store(&api);
    const QByteArray csv = "channel_id,date,start,end,title\nc1,2026-11-18,06:00,07:00,News\n";
    auto set = start(store.setFile(QStringLiteral("day.csv"), csv));
    // The local check has passed and the server's preview is still out. Until it arrives nothing
    // can be committed.
    QVERIFY(store.checking());
    QVERIFY(!store.canCommit());
    epg::ImportPreview preview;
    // This hash goes back with the commit, next to the file's name and bytes, and so ties the
    // commit to the content that was previewed.
    preview.set_sha256("ab12");
    preview.set_committable(true);
    api.next("importPreview")->resolve(preview);
    QVERIFY(set.done());
    QVERIFY(store.canCommit());

    auto commit = start(store.commit());
    // A running commit closes the way to another one, so a second click cannot import the file
    // twice.
    QVERIFY(store.committing() && !store.canCommit());
    QCOMPARE(api.next("importCommit")->args, (QVariantList{"day.csv", csv, "ab12"}));
    epg::ImportBatch batch;
    batch.set_id("b1");
    api.next("importCommit")->resolve(batch);
    // After success the preview, the bytes and the check go, so the same file cannot be committed
    // again. The name stays to tell what was imported.
    QVERIFY(!store.preview() && !store.bytes() && !store.check());
    QCOMPARE(store.fileName(), QStringLiteral("day.csv"));
    QCOMPARE(api.next("listBatches")->args, QVariantList{50});
    api.next("listBatches")->resolve(QList<epg::ImportBatch>{batch});
    // The caller gets the batch from the commit's own answer, after the list of batches has been
    // loaded again.
    QCOMPARE(commit.get().id(), "b1");
    QVERIFY(!store.committing());
    QCOMPARE(store.batches().size(), 1);

    // clear() forgets the chosen file, name included, but leaves the batches, which do not belong
    // to that file.
    store.clear();
    QVERIFY(store.fileName().isEmpty());
    QCOMPARE(store.batches().size(), 1);
}

void TestStores::importFailedCommitKeepsPreview()
{
    FakeApi api;
    ImportStore store(&api);
    // This file gives a duration in place of an end, and the local check lets that pass too.
    start(store.setFile(QStringLiteral("day.csv"),
                        "channel_id,date,start,duration,title\nc1,2026-11-18,06:00,60,News\n"));
    epg::ImportPreview preview;
    preview.set_committable(true);
    api.next("importPreview")->resolve(preview);
    auto commit = start(store.commit());
    api.next("importCommit")
        ->fail(StatusCode::failedPrecondition, QStringLiteral("The file changed since its preview."));
    QCOMPARE(commit.error<ApiError>()->code(), StatusCode::failedPrecondition);
    // Unlike success, a failure keeps the file and its preview, so the user can try again without
    // choosing the file anew.
    QVERIFY(store.preview() && store.bytes());
    QVERIFY(store.canCommit());

    // The preview can be asked for again because the bytes are still held.
    start(store.runPreview());
    api.next("importPreview")->fail(StatusCode::invalidArgument, QStringLiteral("Line 2: no such channel"));
    // After a failed preview the earlier good one no longer counts. Keeping it would leave the
    // commit open on an outdated answer.
    QVERIFY(!store.preview());
    QCOMPARE(store.previewError(), std::optional<QString>("Line 2: no such channel"));
    QVERIFY(!store.checking());
}

void TestStores::importDropsPreviewOfEarlierFile()
{
    FakeApi api;
    ImportStore store(&api);
    // Both files have the same content, so the name in the preview is the only thing that tells
    // the answers apart.
    const QByteArray csv = "channel_id,date,start,end,title\nc1,2026-11-18,06:00,07:00,News\n";
    start(store.setFile(QStringLiteral("first.csv"), csv));
    start(store.setFile(QStringLiteral("second.csv"), csv));
    epg::ImportPreview first, second;
    first.set_file_name("first.csv");
    second.set_file_name("second.csv");
    auto calls = api.named("importPreview");
    calls[1]->resolve(second);
    // The answer for the first file comes last. Taking it would show one file's preview under the
    // other's name.
    calls[0]->resolve(first);
    QCOMPARE(store.preview()->file_name(), "second.csv");
    QVERIFY(!store.checking());
}

void TestStores::importCommitKeepsFileChosenMeanwhile()
{
    FakeApi api;
    ImportStore store(&api);
    const QByteArray csv = "channel_id,date,start,end,title\nc1,2026-11-18,06:00,07:00,News\n";
    start(store.setFile(QStringLiteral("first.csv"), csv));
    epg::ImportPreview preview;
    preview.set_committable(true);
    api.next("importPreview")->resolve(preview);
    auto commit = start(store.commit());
    // The second file is chosen while the first is being committed, so the clearing that follows a
    // successful commit meets a file it has nothing to do with.
    start(store.setFile(QStringLiteral("second.csv"), csv));
    api.next("importCommit")->resolve(epg::ImportBatch());
    api.next("listBatches")->resolve(QList<epg::ImportBatch>{});
    QVERIFY(commit.done() && !commit.failed());
    QCOMPARE(store.fileName(), QStringLiteral("second.csv"));
    // The second file keeps its bytes and its check, and its preview is still out. Clearing here
    // would have thrown them away unseen.
    QVERIFY(store.bytes() && store.check() && store.checking());
    api.next("importPreview")->resolve(preview);
    QVERIFY(store.canCommit());
}

void TestStores::scoutWithoutService()
{
    FakeApi api;
    ScoutStore store(&api);
    start(store.reloadRuns());
    // A server without scouting answers unimplemented. For the runs this is a state and not an
    // error: the list is empty, loaded is true and unavailable is set.
    api.next("listScoutRuns")->fail(StatusCode::unimplemented, QStringLiteral("This server does not offer that yet."));
    QVERIFY(store.unavailable());
    QVERIFY(store.runs().isEmpty());
    QVERIFY(!store.error());
    QVERIFY(store.loaded());

    start(store.reloadCatalog());
    api.next("listCatalog")->fail(StatusCode::unimplemented, QStringLiteral("This server does not offer that yet."));
    QVERIFY(store.unavailable());
    // The catalogue differs from the runs here: it keeps the unimplemented answer as its own
    // error, next to the unavailable flag.
    QCOMPARE(store.catalogError()->code(), StatusCode::unimplemented);

    start(store.reloadRuns());
    api.next("listScoutRuns")->fail(StatusCode::unavailable, QStringLiteral("down"));
    QCOMPARE(store.error()->code(), StatusCode::unavailable);  // other failures are ordinary errors

    start(store.refreshCandidates());  // no run in focus: nothing asked
    QCOMPARE(api.count("listProposals"), 0);
}

void TestStores::scoutStartFocusesNewRun()
{
    FakeApi api;
    ScoutStore store(&api);
    start(store.reloadRuns());
    // Run r1 has a proposal for c1 and none for c2, so it shows for which channels the store asks.
    auto done = scoutRun("r1");
    auto* result = done.add_results();
    result->set_channel_id("c1");
    result->add_proposal_ids("p1");
    done.add_results()->set_channel_id("c2");  // nothing found for c2
    api.next("listScoutRuns")->resolve(QList<epg::ScoutRun>{done, scoutRun("r0")});
    // With nothing in focus yet, the first run of the list gets it, and its candidates are loaded
    // straight away.
    QCOMPARE(store.focus()->id(), "r1");
    QCOMPARE(api.count("listProposals"), 1);  // only channels with proposals
    api.next("listProposals")->resolve(QList<epg::Proposal>{proposal("p1", 7, 0.5)});
    QCOMPARE(store.candidates().value("c1").size(), 1);

    auto started = start(store.start({"c3"}, true, 12));
    // The third argument is a floating-point number, so the 12 given above is compared as 12.0.
    QCOMPARE(api.next("startScout")->args, (QVariantList{QStringList{"c3"}, true, 12.0}));
    api.next("startScout")->resolve(scoutRun("r2", epg::SCOUT_RUN_STATE_RUNNING));
    // The new run is put in front of the two known ones without loading the list again, and it
    // takes the focus.
    QCOMPARE(store.runs().size(), 3);
    QCOMPARE(store.runs().first().id(), "r2");
    QCOMPARE(store.focus()->id(), "r2");
    // The candidates belonged to r1. Left in place, they would show under r2, which has found
    // nothing yet.
    QVERIFY(store.candidates().isEmpty());
    QCOMPARE(store.runningRun()->id(), "r2");

    start(store.reloadRuns(true));  // the focus run is running: its current copy is fetched
    api.next("listScoutRuns")->resolve(QList<epg::ScoutRun>{scoutRun("r2", epg::SCOUT_RUN_STATE_RUNNING), done});
    auto progressed = scoutRun("r2", epg::SCOUT_RUN_STATE_RUNNING);
    // The copy in the list says nothing of finished channels, so the 1 checked below can come only
    // from this answer.
    progressed.set_channels_done(1);
    api.next("getScoutRun")->resolve(progressed);
    QCOMPARE(store.focus()->channels_done(), 1);
}

void TestStores::scoutCancelUpdatesFocus()
{
    FakeApi api;
    ScoutStore store(&api);
    start(store.select(scoutRun("r9")));  // focused, but not in the list
    // The copy handed to cancel() is another object than the one in focus. They are matched by id.
    auto cancel = start(store.cancel(scoutRun("r9", epg::SCOUT_RUN_STATE_RUNNING)));
    api.next("cancelScout")->resolve(scoutRun("r9", epg::SCOUT_RUN_STATE_CANCELLED));
    QCOMPARE(store.focus()->state(), epg::SCOUT_RUN_STATE_CANCELLED);
    // The answer updates a run the list already knows, but it does not add one, so the list stays
    // empty.
    QVERIFY(store.runs().isEmpty());
    QVERIFY(cancel.done());
}

void TestStores::scoutCandidatesOfChannel()
{
    FakeApi api;
    ScoutStore store(&api);
    auto focus = scoutRun("r1");
    auto* c1 = focus.add_results();
    c1->set_channel_id("c1");
    // The run names the proposals that belong to it, and this decides which of the channel's
    // proposals count as candidates.
    for (const char* id : {"a", "b", "c", "d"})
        c1->add_proposal_ids(id);
    start(store.select(focus));
    api.next("listProposals")
        ->resolve(QList<epg::Proposal>{
            // More days come first, and among equal days the higher confidence: c (7, 0.8), b (7,
            // 0.1), a (3, 0.9), d (3, 0.2). By confidence alone a would lead, and z would be ahead
            // of all if it belonged to the run.
            proposal("a", 3, 0.9), proposal("b", 7, 0.1), proposal("c", 7, 0.8), proposal("d", 3, 0.2),
            proposal("z", 30, 1.0)  // not one of this run's proposals
        });
    QStringList order;
    for (const auto& p : store.candidatesOf("c1"))
        order << QString::fromStdString(p.id());
    QCOMPARE(order, (QStringList{"c", "b", "a", "d"}));

    auto other = scoutRun("r2");
    // The same channel again, but the new run found nothing for it, so r1's candidates must not
    // stand in for missing ones.
    other.add_results()->set_channel_id("c1");  // no proposals this time
    start(store.select(other));
    QVERIFY(store.candidatesOf("c1").isEmpty());
    // The channel has no entry at all, not one with an empty list. candidatesOf() covers both
    // cases by giving back an empty list.
    QVERIFY(!store.candidates().contains("c1"));
}

// This file has a main function of its own, so it is built as a program apart from the other
// tests.
QTEST_GUILESS_MAIN(TestStores)
#include "test_stores.moc"
