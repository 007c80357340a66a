// Permissions, navigation, the command registry, the remembered session's JSON form and
// the load/act rules every store shares.
#include <QSignalSpy>
#include <QTest>

#include "state/app_commands.h"
#include "state/channels_store.h"
#include "state/navigation.h"
#include "state/permissions.h"
#include "state/saved_session.h"
#include "unit/state/fake_api.h"
#include "support/run_task.h"

// Checks the state layer without a server or a window, one subject per test. A test whose name
// ends in _data fills a table, and the test of the same name without that ending runs once per
// row. The store tests leave each request open: start() runs a task up to the answer it waits for,
// api.next(name) gives the oldest unanswered request of that name, and resolving or failing it
// lets the task go on at once, so the next line can already check the result. Each test builds its
// own objects, so the tests need no order among themselves.
class TestStateBasics : public QObject {
    Q_OBJECT
private slots:
    void permissionsFollowRoles_data();
    void permissionsFollowRoles();
    void roleWords();
    void navigationOperations();
    void commandsNotifyAfterTheFrame();
    void staleUnbindKeepsNewerHandler();
    void commandOfDestroyedScreenGoes();
    void savedSessionJson_data();
    void savedSessionJson();
    void savedSessionWritesMembersInOrder();
    void loadKeepsErrorAndLoadedFlag();
    void quietLoadShowsNoLoadingState();
    void actRethrowsAsApiError();
    void disposedStoreNotifiesNobody();
};

void TestStateBasics::permissionsFollowRoles_data()
{
    // The table carries the roles as plain ints, and the test casts each one back to
    // console::Role.
    QTest::addColumn<QList<int>>("roles");
    QTest::addColumn<bool>("canChange");
    QTest::addColumn<bool>("isScheduler");
    QTest::addColumn<bool>("isOwner");
    // A user without roles must get no rights. This row guards the starting values of all three
    // answers.
    QTest::newRow("signed out") << QList<int>{} << false << false << false;
    QTest::newRow("viewer") << QList<int>{console::ROLE_VIEWER} << false << false << false;
    // Scheduler and owner may both change things, yet each answers only to its own question: this
    // row expects isOwner false, and the owner row expects isScheduler false.
    QTest::newRow("scheduler and viewer")
        << QList<int>{console::ROLE_SCHEDULER, console::ROLE_VIEWER} << true << true << false;
    QTest::newRow("owner") << QList<int>{console::ROLE_OWNER} << true << false << true;
    // A check that took every kind of owner for an owner would pass the other rows and fail this
    // one.
    QTest::newRow("tenant owner is no owner") << QList<int>{console::ROLE_TENANT_OWNER} << false << false << false;
    // Three roles at once, so neither one of them alone nor their sum may open anything.
    QTest::newRow("engineer, catalogue, commercial")
        << QList<int>{console::ROLE_ENGINEER, console::ROLE_CATALOGUE, console::ROLE_COMMERCIAL} << false << false
        << false;
}

void TestStateBasics::permissionsFollowRoles()
{
    QFETCH(QList<int>, roles);
    QFETCH(bool, canChange);
    QFETCH(bool, isScheduler);
    QFETCH(bool, isOwner);
    console::User user;
    for (int r : roles)
        user.add_roles(console::Role(r));
    // The roles must all be in the user before this line, because the answers compared below come
    // from this one call.
    const Permissions p = Permissions::of(user);
    QCOMPARE(p.canChange(), canChange);
    QCOMPARE(p.isScheduler(), isScheduler);
    QCOMPARE(p.isOwner(), isOwner);
}

void TestStateBasics::roleWords()
{
    QCOMPARE(roleLabel(console::ROLE_OWNER), QStringLiteral("Owner"));
    QCOMPARE(roleLabel(console::ROLE_SCHEDULER), QStringLiteral("Scheduler"));
    // A role can lack a label and still have a footer name: the tenant owner reads "Unknown" here
    // but "tenant_owner" two lines down. The two functions need not cover the same roles.
    QCOMPARE(roleLabel(console::ROLE_TENANT_OWNER), QStringLiteral("Unknown"));
    QCOMPARE(roleLabel(console::ROLE_UNSPECIFIED), QStringLiteral("Unknown"));
    QCOMPARE(roleFooterName(console::ROLE_TENANT_OWNER), QStringLiteral("tenant_owner"));
    console::User user;
    user.add_roles(console::ROLE_OWNER);
    user.add_roles(console::ROLE_SCHEDULER);
    QCOMPARE(rolesFooterText(user), QStringLiteral("owner, scheduler"));
}

void TestStateBasics::navigationOperations()
{
    Navigation nav;
    // The spy has to exist before the first operation, or the total at the end would come out
    // short.
    QSignalSpy spy(&nav, &Navigation::changed);
    QCOMPARE(nav.section(), Section::channels);

    nav.go(Section::timeline, QStringLiteral("c1"));
    QCOMPARE(nav.channelId(), QStringLiteral("c1"));
    nav.go(Section::sources);  // no channel given: the selection stays
    QCOMPARE(nav.channelId(), QStringLiteral("c1"));

    // With two channels there is no single one to select, so c1 stays selected and the pair waits
    // in the scout slot until a screen takes it.
    nav.goScout({QStringLiteral("c2"), QStringLiteral("c3")});
    QCOMPARE(nav.section(), Section::scout);
    QCOMPARE(nav.channelId(), QStringLiteral("c1"));
    // Taking hands over the list and empties the slot, so the same request is not acted on twice.
    // The next line sees the slot empty.
    QCOMPARE(nav.takeScoutChannelIds(), std::optional<QStringList>({"c2", "c3"}));
    QVERIFY(!nav.scoutChannelIds());

    // Exactly one channel is a clear choice, so here the selection moves along, from c1 to c4.
    nav.goScout({QStringLiteral("c4")});
    QCOMPARE(nav.channelId(), QStringLiteral("c4"));

    // The review channel has a slot of its own. c9 goes there and the selection stays at c4.
    nav.goReview(QStringLiteral("c9"));
    QCOMPARE(nav.section(), Section::review);
    QCOMPARE(nav.channelId(), QStringLiteral("c4"));
    QCOMPARE(nav.takeReviewChannelId(), std::optional<QString>("c9"));

    // An empty string given on purpose clears the selection, while leaving the argument out keeps
    // it, as the call with Section::sources showed.
    nav.go(Section::channels, QString());
    QCOMPARE(nav.channelId(), QString());
    nav.toggleSidebar();
    QVERIFY(!nav.sidebarVisible());
    // The seven are three go, two goScout, one goReview and one toggleSidebar.
    QCOMPARE(spy.count(), 7);  // once per operation, never for taking a slot
}

void TestStateBasics::commandsNotifyAfterTheFrame()
{
    AppCommands cmds;
    QObject screen;
    QSignalSpy spy(&cmds, &AppCommands::changed);
    int refreshed = 0;
    // The handler can be found at once, but the signal is held back until the event loop runs.
    cmds.bind(Cmd::refresh, &screen, [&] { ++refreshed; });
    QVERIFY(cmds.has(Cmd::refresh));
    QCOMPARE(spy.count(), 0);  // not at once
    QVERIFY(spy.wait(1000));
    QCOMPARE(spy.count(), 1);

    QVERIFY(cmds.run(Cmd::refresh));
    QCOMPARE(refreshed, 1);
    // Running a command nobody has bound returns false and is not an error, so a caller can tell
    // whether anything happened.
    QVERIFY(!cmds.run(Cmd::newItem));

    // The handler is gone at once, while the notice of it is still pending when dispose() is
    // called below.
    cmds.unbind(Cmd::refresh, &screen);
    QVERIFY(!cmds.has(Cmd::refresh));
    cmds.dispose();  // disposed before the frame ends: nobody hears of it
    // The loop must run here. Without this wait the count would still be 1 even if a notice were
    // pending, and the test would prove nothing.
    QTest::qWait(20);
    QCOMPARE(spy.count(), 1);
}

void TestStateBasics::staleUnbindKeepsNewerHandler()
{
    AppCommands cmds;
    QObject oldScreen, newScreen;
    QString ran;
    cmds.bind(Cmd::newItem, &oldScreen, [&] { ran = "old"; });
    // The second bind replaces the first, although the first screen is still alive and has not
    // unbound.
    cmds.bind(Cmd::newItem, &newScreen, [&] { ran = "new"; });
    // An unbind counts only if the owner still holds the command. Otherwise a screen that leaves
    // after its successor has bound would take the successor's handler away.
    cmds.unbind(Cmd::newItem, &oldScreen);
    QVERIFY(cmds.run(Cmd::newItem));
    QCOMPARE(ran, QStringLiteral("new"));
}

void TestStateBasics::commandOfDestroyedScreenGoes()
{
    AppCommands cmds;
    auto screen = std::make_unique<QObject>();
    cmds.bind(Cmd::search, screen.get(), [] { QFAIL("the handler of a destroyed screen ran"); });
    // Nobody calls unbind and no event loop runs before the checks, so the end of the owner alone
    // must retire the command.
    screen.reset();
    QVERIFY(!cmds.has(Cmd::search));
    QVERIFY(!cmds.run(Cmd::search));
}

void TestStateBasics::savedSessionJson_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<bool>("identity");
    // Username and token must both be there as text. For identity, anything but a real JSON true
    // reads as false and does not spoil the session.
    QTest::newRow("complete") << QByteArray(R"({"username":"ana","token":"t","identity":true})") << true << true;
    QTest::newRow("identity missing") << QByteArray(R"({"username":"ana","token":"t"})") << true << false;
    QTest::newRow("identity as text") << QByteArray(R"({"username":"ana","token":"t","identity":"true"})") << true
                                      << false;
    QTest::newRow("identity as 1") << QByteArray(R"({"username":"ana","token":"t","identity":1})") << true << false;
    QTest::newRow("not JSON") << QByteArray("ana:t") << false << false;
    QTest::newRow("empty") << QByteArray() << false << false;
    // This is valid JSON, but not an object, so it holds no members to read.
    QTest::newRow("array") << QByteArray(R"(["ana","t"])") << false << false;
    // The number 7 is not turned into the text "7"; a token of the wrong type makes the whole
    // session invalid.
    QTest::newRow("token a number") << QByteArray(R"({"username":"ana","token":7})") << false << false;
    QTest::newRow("username missing") << QByteArray(R"({"token":"t"})") << false << false;
}

void TestStateBasics::savedSessionJson()
{
    QFETCH(QByteArray, text);
    QFETCH(bool, valid);
    QFETCH(bool, identity);
    const auto session = SavedSession::fromJson(text);
    QCOMPARE(session.has_value(), valid);
    // The members can be compared only when there is a session, so the identity column means
    // nothing in the invalid rows.
    if (session) {
        QCOMPARE(session->username, QStringLiteral("ana"));
        QCOMPARE(session->token, QStringLiteral("t"));
        QCOMPARE(session->identity, identity);
    }
}

void TestStateBasics::savedSessionWritesMembersInOrder()
{
    // The name holds a letter outside ASCII and a pair of quotes, the two things that test the
    // encoding and the escaping.
    const SavedSession s{QStringLiteral("zoë \"q\""), QStringLiteral("tok"), false};
    // The ë must come out as its two UTF-8 bytes, c3 ab, and each quote with a backslash. The
    // order matters too: a QJsonObject would sort its keys and put identity first.
    const QByteArray expected = "{\"username\":\"zo\xc3\xab \\\"q\\\"\",\"token\":\"tok\",\"identity\":false}";
    QCOMPARE(s.toJson(), expected);
    QCOMPARE(SavedSession::fromJson(s.toJson()), std::optional<SavedSession>(s));
}

void TestStateBasics::loadKeepsErrorAndLoadedFlag()
{
    FakeApi api;
    ChannelsStore store(&api);
    // The task has already sent its request when start() returns, so the loading state can be
    // checked straight away.
    auto first = start(store.reload());
    QVERIFY(store.loading());
    epg::ChannelHealth c;
    c.set_id("c1");
    api.next("listChannels")->resolve(QList<epg::ChannelHealth>{c});
    QVERIFY(first.done());
    QVERIFY(store.loaded() && !store.loading() && !store.error());

    auto second = start(store.reload());
    api.next("listChannels")->fail(StatusCode::unavailable, QStringLiteral("Cannot reach the server (down)."));
    QVERIFY(second.done() && !second.failed());  // a load never fails
    // Loaded tells that data has arrived at some time, not that the latest try went well. It stays
    // true next to the error.
    QVERIFY(store.loaded());
    QCOMPARE(store.error()->code(), StatusCode::unavailable);
    QCOMPARE(store.channels().size(), 1);  // the previous data stays
}

void TestStateBasics::quietLoadShowsNoLoadingState()
{
    FakeApi api;
    ChannelsStore store(&api);
    start(store.reload());
    // This failure leaves an error behind for the quiet reload to clear.
    api.next("listChannels")->fail(StatusCode::unknown, QStringLiteral("boom"));
    QVERIFY(store.error());

    QSignalSpy spy(&store, &BaseStore::changed);
    // The argument true makes the reload quiet: it neither shows as loading nor notifies when it
    // starts.
    auto quiet = start(store.reload(true));
    QVERIFY(!store.loading());
    QCOMPARE(spy.count(), 0);
    api.next("listChannels")->resolve(QList<epg::ChannelHealth>{});
    QVERIFY(!store.error());
    QVERIFY(store.loaded());
    QCOMPARE(spy.count(), 1);  // but it notifies at the end
}

void TestStateBasics::actRethrowsAsApiError()
{
    FakeApi api;
    ChannelsStore store(&api);
    epg::ChannelHealth c;
    c.set_id("c1");
    c.set_version(4);
    auto write = start(store.setMode(c, epg::CHANNEL_MODE_AUTO));
    // The version the caller held, 4, goes out with the write. Reading args does not use the
    // request up, so the next line fails this same one.
    QCOMPARE(api.next("setMode")->args, (QVariantList{QStringLiteral("c1"), int(epg::CHANNEL_MODE_AUTO), qint64(4)}));
    api.next("setMode")->fail(StatusCode::aborted, QStringLiteral("changed by someone else"));
    QCOMPARE(write.error<ApiError>()->code(), StatusCode::aborted);
    QVERIFY(!store.error());  // a write's failure is the caller's, not the store's
}

void TestStateBasics::disposedStoreNotifiesNobody()
{
    FakeApi api;
    auto store = std::make_unique<ChannelsStore>(&api);
    int heard = 0;
    connect(store.get(), &BaseStore::changed, this, [&] { ++heard; });
    auto load = start(store->reload());
    // The one notice heard so far is the start of a normal, not quiet, reload.
    QCOMPARE(heard, 1);
    store->dispose();
    store->notifyListeners();
    // The task is still waiting for its answer here. When that comes it must finish without
    // touching the destroyed store.
    store.reset();  // the answer comes after the store is gone
    api.next("listChannels")->resolve(QList<epg::ChannelHealth>{});
    QVERIFY(load.done());
    QCOMPARE(heard, 1);
}

// The guiless main gives a QCoreApplication, enough for the waits above and needing no display.
// The moc include below is needed because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestStateBasics)
#include "test_state_basics.moc"
