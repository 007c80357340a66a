// Sign-in, restore, sign-out and expiry of the session controller, with fake identity
// and console servers and an in-memory session store.
#include <deque>
#include <variant>

#include <QSignalSpy>
#include <QTest>

#include "identity/identity_sign_in.h"
#include "identity/identity_transport.h"
#include "state/channels_store.h"
#include "state/session_controller.h"
#include "state/watch_controller.h"
#include "state/workspace.h"
#include "state/workspace_scope.h"
#include "unit/state/fake_api.h"
#include "unit/state/memory_session_store.h"
#include "support/run_task.h"

namespace identity = veltrum::identity::v1;

namespace {

// The identity service as the test scripts it: each login takes the next outcome.
class FakeIdentity : public IdentityTransport {
public:
    // Taken from the front, one for each login, so a test queues as many as it signs in; front on
    // an empty queue is undefined.
    std::deque<std::variant<identity::LoginResponse, GrpcFailure>> outcomes;
    // One entry for each login as username|password|code, refused ones included, because it is
    // noted before the outcome is looked at.
    QStringList logins;
    QStringList logouts;
    bool logoutFails = false;

    QCoro::Task<identity::LoginResponse> login(QString username, QString password, QString totp) override
    {
        logins << username + "|" + password + "|" + totp;
        auto outcome = outcomes.front();
        outcomes.pop_front();
        // Thrown inside the coroutine, so the controller meets it at its await, as it would a
        // failure from the network.
        if (auto* failure = std::get_if<GrpcFailure>(&outcome))
            throw *failure;
        co_return std::get<identity::LoginResponse>(outcome);
    }
    QCoro::Task<> logout(QString token) override
    {
        // Noted before the possible failure, so a test can see that the logout was tried even when
        // it fails.
        logouts << token;
        if (logoutFails)
            throw GrpcFailure(StatusCode::unavailable, "identity down");
        co_return;
    }
};

// An accepted identity login carrying just a token. It names no user, so the tests that use it
// answer whoAmI as well.
identity::LoginResponse identityToken(const char* token)
{
    identity::LoginResponse r;
    r.set_token(token);
    r.set_idle_timeout_seconds(900);
    return r;
}

console::User user(const char* name, std::initializer_list<console::Role> roles = {console::ROLE_SCHEDULER})
{
    console::User u;
    u.set_username(name);
    for (auto r : roles)
        u.add_roles(r);
    return u;
}

// The console's login reply brings the user along with the token, so a sign-in through it needs no
// whoAmI.
console::LoginResponse consoleLogin(const char* token, const char* name)
{
    console::LoginResponse r;
    r.set_token(token);
    *r.mutable_user() = user(name);
    return r;
}

// One console set up for a test: each facade the controller makes is recorded and
// answers through `responder`.
struct Console {
    // The order of the members matters. The session is built from the identity and the store, so
    // they come before it; it is also destroyed first, while the lists and the responder its
    // callbacks use are still there.
    std::shared_ptr<FakeIdentity> identity = std::make_shared<FakeIdentity>();
    std::shared_ptr<MemorySessionStore> store = std::make_shared<MemorySessionStore>();
    std::vector<FakeApi*> apis;  // valid while the session holds them
    // Shared with the facades, so a trace can still be read after its facade is gone, for example
    // to see that it was closed.
    std::vector<std::shared_ptr<FakeApi::Trace>> traces;
    // Looked up at each call, so a test may set or replace it after the session is built. With
    // none set, or when it ignores a call, that call stays open until the test answers it by hand.
    std::function<void(FakeCall&)> responder;
    SessionController session{[this](std::function<void()> onExpired) {
                                  auto api = std::make_unique<FakeApi>(std::move(onExpired));
                                  api->responder = [this](FakeCall& c) {
                                      if (responder)
                                          responder(c);
                                  };
                                  apis.push_back(api.get());
                                  traces.push_back(api->trace);
                                  return api;
                              },
                              store, IdentitySignIn(identity)};

    // Null before the first facade is made. The trace accessor below has no such check and needs
    // at least one.
    FakeApi* lastApi() const { return apis.empty() ? nullptr : apis.back(); }
    const FakeApi::Trace& lastTrace() const { return *traces.back(); }
};

// Signs in and hands back the refusal, or nothing on success. Only ApiError is caught, so a
// time-out of the run still fails the test.
std::optional<ApiError> signInError(Console& c, QString name, QString password, QString totp = {})
{
    try {
        run(c.session.signIn(std::move(name), std::move(password), std::move(totp)));
    } catch (const ApiError& e) {
        return e;
    }
    return std::nullopt;
}

}  // namespace

// Each test builds its own Console, so no state passes from one to the next. A slot ending in
// _data supplies the rows for the slot of the same name, which then runs once for each row.
class TestSession : public QObject {
    Q_OBJECT
private slots:
    void restoreOpensStoredSession();
    void restoreWithRefusedTokenForgetsIt();
    void restoreRefusedForThisBuildKeepsTheSession();
    void restoreWithDamagedEntry();
    void identitySignIn();
    void identityAccountWithoutConsoleRole();
    void consoleFallback_data();
    void consoleFallback();
    void refusals_data();
    void refusals();
    void expiryFromAnyCallEndsSessionOnce();
    void expiryFromTheChangeStream();
    void signOutWithIdentityDown();
    void signInAgainGivesFreshStores();
    void scopeOffersPlaceholdersWhileSignedOut();
    void signInDoesNotWaitForTheStore();
    void restoreKeepsTryingWhileTheServerIsUnreachable();
    void restoreCanBeGivenUp();
    void restoreEndingWithTheConsoleKeepsTheSession();
};

void TestSession::restoreOpensStoredSession()
{
    Console c;
    c.store->entry = R"({"username":"ana","token":"tok-1"})";  // no "identity": a console session
    c.responder = [](FakeCall& call) {
        if (call.name == "whoAmI")
            call.resolve(user("ana"));
    };
    // Connected before the restore starts, as the first change is reported right at its start and
    // would be missed otherwise.
    QSignalSpy spy(&c.session, &SessionController::changed);
    auto restore = start(c.session.restore());
    QVERIFY(turnUntil([&] { return restore.done(); }));
    // Rethrows a failure of the restore, which done alone would hide.
    restore.get();
    QVERIFY(c.session.signedIn());
    QVERIFY(!c.session.restoring());
    QVERIFY(!c.session.viaIdentity());
    QCOMPARE(c.lastApi()->token(), std::optional<QString>("tok-1"));
    QCOMPARE(c.session.lastUsername(), QStringLiteral("ana"));
    QVERIFY(c.session.permissions().canChange());
    QCOMPARE(c.session.workspace()->watcher()->status(), WatchStatus::connecting);  // started
    QCOMPARE(spy.count(), 3);  // start of restore, opened, end of restore
}

// An unauthenticated answer to whoAmI is the server's final word on the token: the entry goes and
// the facade is closed, while the username stays.
void TestSession::restoreWithRefusedTokenForgetsIt()
{
    Console c;
    c.store->entry = R"({"username":"ana","token":"revoked","identity":true})";
    c.responder = [](FakeCall& call) {
        if (call.name == "whoAmI")
            call.fail(StatusCode::unauthenticated, QStringLiteral("token revoked"));
    };
    run(c.session.restore());
    QVERIFY(!c.session.signedIn());
    QVERIFY(!c.store->entry);
    QVERIFY(c.lastTrace().closed);
    QCOMPARE(c.session.lastUsername(), QStringLiteral("ana"));  // prefilled on the login screen
    QVERIFY(!c.session.notice());  // dropped silently
}

// A refusal of the build says nothing about the token. The session stays closed, but the entry
// must be left byte for byte as it was.
void TestSession::restoreRefusedForThisBuildKeepsTheSession()
{
    Console c;
    const QByteArray saved = R"({"username":"ana","token":"tok-1"})";
    c.store->entry = saved;
    c.responder = [](FakeCall& call) {
        if (call.name == "whoAmI")
            call.fail(
                ApiError::from(GrpcFailure(StatusCode::failedPrecondition, "app-update-required: Please update.")));
    };
    run(c.session.restore());
    QVERIFY(!c.session.signedIn());
    QVERIFY(c.lastTrace().closed);
    QCOMPARE(c.store->entry, saved);  // the updated console signs in with it
}

void TestSession::restoreWithDamagedEntry()
{
    Console c;
    c.store->entry = "{not json";
    run(c.session.restore());
    QVERIFY(!c.session.signedIn());
    // A damaged entry reads as no session, so the restore ends before it makes a facade and no
    // server is asked.
    QVERIFY(c.apis.empty());
    QVERIFY(c.session.lastUsername().isEmpty());
    QVERIFY(!c.session.notice());
}

void TestSession::identitySignIn()
{
    Console c;
    c.identity->outcomes.push_back(identityToken("id-tok"));
    c.responder = [](FakeCall& call) {
        if (call.name == "whoAmI")
            call.resolve(user("ana"));
    };
    // The spaces show what is trimmed: the username and the code are, the password is not, since a
    // space can be part of it.
    QVERIFY(!signInError(c, QStringLiteral("  ana "), QStringLiteral(" pw "), QStringLiteral(" 123456 ")));
    QCOMPARE(c.identity->logins, QStringList{"ana| pw |123456"});  // the password as typed
    QVERIFY(c.session.signedIn());
    QVERIFY(c.session.viaIdentity());
    QCOMPARE(c.session.lastUsername(), QStringLiteral("ana"));
    QCOMPARE(c.lastApi()->token(), std::optional<QString>("id-tok"));
    // The exact text is compared, so a change of field names or order shows up here.
    QCOMPARE(*c.store->entry, QByteArray(R"({"username":"ana","token":"id-tok","identity":true})"));
    QCOMPARE(c.lastApi()->count("login"), 0);

    // The session came from the identity service, so the sign-out ends it there and leaves the
    // console's logout alone.
    run(c.session.signOut());
    QCOMPARE(c.identity->logouts, QStringList{"id-tok"});
    QCOMPARE(c.lastApi()->count("logout"), 0);
    QVERIFY(!c.session.signedIn());
    QVERIFY(!c.store->entry);
    QCOMPARE(c.session.lastUsername(), QStringLiteral("ana"));
}

// The identity service accepts the login, then the console denies whoAmI. What was half opened has
// to be undone: the new token is logged out, the facade closed and nothing stored, not even the
// username.
void TestSession::identityAccountWithoutConsoleRole()
{
    Console c;
    c.identity->outcomes.push_back(identityToken("id-tok"));
    c.responder = [](FakeCall& call) {
        if (call.name == "whoAmI")
            call.fail(StatusCode::permissionDenied, QStringLiteral("no console role"));
    };
    const auto error = signInError(c, QStringLiteral("ana"), QStringLiteral("pw"));
    QCOMPARE(error->code(), StatusCode::permissionDenied);
    QCOMPARE(error->message(),
             QStringLiteral("Your Gatrell account has no Scheduler role yet. Ask an admin in Gatrell."));
    QCOMPARE(c.identity->logouts, QStringList{"id-tok"});  // the identity session is ended
    QVERIFY(c.lastTrace().closed);
    QVERIFY(!c.store->entry);
    QVERIFY(!c.session.signedIn());
    QVERIFY(c.session.lastUsername().isEmpty());
}

// Identity failures after which the console's own login is tried, as gRPC status codes: 14
// unavailable, 4 deadline exceeded, 5 not found, 12 unimplemented.
void TestSession::consoleFallback_data()
{
    QTest::addColumn<int>("identityCode");
    QTest::newRow("identity down") << 14;
    QTest::newRow("identity too slow") << 4;
    QTest::newRow("unknown to identity") << 5;
    QTest::newRow("identity without sign-in") << 12;
}

void TestSession::consoleFallback()
{
    QFETCH(int, identityCode);
    Console c;
    c.identity->outcomes.push_back(GrpcFailure(StatusCode(identityCode), "no"));
    c.responder = [](FakeCall& call) {
        if (call.name == "login")
            call.resolve(consoleLogin("con-tok", "ben"));
        else if (call.name == "logout")
            call.resolve();
    };
    QVERIFY(!signInError(c, QStringLiteral("ben "), QStringLiteral("pw"), QStringLiteral("")));
    // The username reaches the console trimmed as well: "ben " was typed and "ben" is sent.
    QCOMPARE(c.lastApi()->named("login")[0]->args, (QVariantList{"ben", "pw", ""}));
    // The login reply already held the user, so there is nothing left to ask.
    QCOMPARE(c.lastApi()->count("whoAmI"), 0);
    QVERIFY(c.session.signedIn());
    QVERIFY(!c.session.viaIdentity());
    QCOMPARE(c.session.user()->username(), "ben");
    QCOMPARE(c.lastApi()->token(), std::optional<QString>("con-tok"));
    QCOMPARE(*c.store->entry, QByteArray(R"({"username":"ben","token":"con-tok","identity":false})"));

    run(c.session.signOut());
    // The token is the console's, so the sign-out goes there and the identity service hears
    // nothing of it.
    QCOMPARE(c.lastApi()->count("logout"), 1);  // the console's own logout
    QVERIFY(c.identity->logouts.isEmpty());
}

// Each row gives what the identity service answers, what the console answers if it is asked, and
// the error the user must see. Code 16, unauthenticated, is final and does not fall back to the
// console; 14 does, and then the console's own refusal is the one shown.
void TestSession::refusals_data()
{
    QTest::addColumn<int>("identityCode");
    QTest::addColumn<QString>("identityMessage");
    QTest::addColumn<bool>("restricted");
    QTest::addColumn<int>("consoleCode");  // 0: the console is not asked
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("message");
    // The wording of this refusal is replaced by a fixed text, whereas the next row's message
    // passes through unchanged.
    QTest::newRow("second factor") << 16 << "Second Factor needed" << false << 0 << 16 << "second factor required";
    QTest::newRow("wrong password") << 16 << "bad credentials" << false << 0 << 16 << "bad credentials";
    QTest::newRow("restricted") << 0 << "" << true << 0 << 9
                                << "Finish your first sign-in in Gatrell (new password and second factor), then "
                                   "sign in here.";
    QTest::newRow("console refuses too") << 14 << "" << false << 16 << 16 << "wrong password";
}

void TestSession::refusals()
{
    QFETCH(int, identityCode);
    QFETCH(QString, identityMessage);
    QFETCH(bool, restricted);
    QFETCH(int, consoleCode);
    QFETCH(int, code);
    QFETCH(QString, message);
    Console c;
    // A restricted account gets a successful reply with a token, so it is the flag in the reply
    // that must stop the sign-in.
    if (restricted) {
        auto response = identityToken("half");
        response.set_must_change_password(true);
        c.identity->outcomes.push_back(response);
    } else {
        c.identity->outcomes.push_back(GrpcFailure(StatusCode(identityCode), identityMessage.toStdString()));
    }
    c.responder = [&](FakeCall& call) {
        if (call.name == "login")
            call.fail(StatusCode(consoleCode), QStringLiteral("wrong password"));
    };
    // An entry from an earlier session, planted to show that a refused sign-in leaves it in place.
    c.store->entry = R"({"username":"old","token":"kept"})";
    const auto error = signInError(c, QStringLiteral("ana"), QStringLiteral("pw"));
    QVERIFY(error);
    QCOMPARE(int(error->code()), code);
    QCOMPARE(error->message(), message);
    // The number of facades tells whether the console was asked: none when the identity service
    // settled the matter, one after the fallback.
    QCOMPARE(c.apis.size(), size_t(consoleCode ? 1 : 0));
    if (consoleCode) {
        QCOMPARE(c.lastTrace().expiredReports, 0);  // a refused login is no expired session
        QVERIFY(c.lastTrace().closed);
    }
    QVERIFY(!c.session.signedIn());
    QVERIFY(c.store->entry);  // a failed sign-in changes nothing
}

void TestSession::expiryFromAnyCallEndsSessionOnce()
{
    Console c;
    c.identity->outcomes.push_back(GrpcFailure(StatusCode::unavailable, ""));
    // Only login is answered, so the two channel calls below stay open until the test fails them
    // in the order it wants.
    c.responder = [](FakeCall& call) {
        if (call.name == "login")
            call.resolve(consoleLogin("tok", "ana"));
    };
    QVERIFY(!signInError(c, "ana", "pw"));
    // Made after the sign-in, so it counts only the changes the expiry causes.
    QSignalSpy spy(&c.session, &SessionController::changed);
    Workspace* ws = c.session.workspace();
    // Turns null by itself when the workspace is destroyed, which a plain pointer could not show.
    QPointer<Workspace> watch(ws);
    auto first = start(ws->channels()->reload());
    auto second = start(ws->channels()->fetchNow("c1"));
    c.lastApi()->next("listChannels")->fail(StatusCode::unauthenticated, QStringLiteral("token expired"));
    // Checked without turning the event loop: the session must be over as soon as the failure is
    // delivered.
    QVERIFY(!c.session.signedIn());
    QCOMPARE(c.session.notice(), std::optional<QString>(SessionController::expiredNotice));
    QVERIFY(!c.store->entry);
    QCOMPARE(spy.count(), 1);
    c.lastApi()
        ->next("fetchNow")
        ->fail(StatusCode::unauthenticated, QStringLiteral("token expired"));  // finds no session: nothing
    QCOMPARE(spy.count(), 1);
    // One clear for two expired calls: the second failure finds the session already ended.
    QCOMPARE(c.store->clears, 1);
    // The workspace outlives the failing call and is deleted later from the event loop, so the
    // test has to turn it.
    QVERIFY(turnUntil([&] { return watch.isNull(); }));  // the old workspace goes
}

void TestSession::expiryFromTheChangeStream()
{
    Console c;
    c.store->entry = R"({"username":"ana","token":"tok","identity":true})";
    c.responder = [](FakeCall& call) {
        if (call.name == "whoAmI")
            call.resolve(user("ana"));
    };
    run(c.session.restore());
    FakeApi* api = c.lastApi();
    // Copied out because the facade may be gone by the time its closing is checked.
    const auto trace = api->trace;
    // Stands for the server ending the change stream with a refused token; no ordinary call is
    // involved.
    emit api->lastStream()->ended(ApiError(StatusCode::unauthenticated, QStringLiteral("revoked")));
    QVERIFY(!c.session.signedIn());
    QCOMPARE(c.session.notice(), std::optional<QString>(SessionController::expiredNotice));
    QVERIFY(turnUntil([&] { return trace->closed; }));

    // The next start finds no session.
    run(c.session.restore());
    // Still the one facade from the first restore: the expiry cleared the entry, so the second had
    // no session to try.
    QCOMPARE(c.apis.size(), size_t(1));
}

void TestSession::signOutWithIdentityDown()
{
    Console c;
    c.identity->outcomes.push_back(identityToken("id-tok"));
    c.identity->logoutFails = true;
    c.responder = [](FakeCall& call) {
        if (call.name == "whoAmI")
            call.resolve(user("ana"));
    };
    QVERIFY(!signInError(c, "ana", "pw"));
    // The failed logout must not come out of the sign-out, as run would rethrow it; the user is
    // signed out here either way.
    run(c.session.signOut());
    QVERIFY(!c.session.signedIn());
    QVERIFY(!c.session.notice());
    QCOMPARE(c.session.lastUsername(), QStringLiteral("ana"));
}

void TestSession::signInAgainGivesFreshStores()
{
    Console c;
    // One outcome for each of the two sign-ins, both sent on to the console.
    c.identity->outcomes = {GrpcFailure(StatusCode::unavailable, ""), GrpcFailure(StatusCode::unavailable, "")};
    c.responder = [](FakeCall& call) {
        if (call.name == "login")
            call.resolve(consoleLogin("tok", "ana"));
        else if (call.name == "listChannels")
            call.resolve(QList<epg::ChannelHealth>{});
        else if (call.name == "logout")
            call.resolve();
    };
    QVERIFY(!signInError(c, "ana", "pw"));
    run(c.session.workspace()->channels()->reload());
    QVERIFY(c.session.workspace()->channels()->loaded());
    run(c.session.signOut());
    QVERIFY(!signInError(c, "ana", "pw"));
    // The channels were loaded in the first session, so a false here shows the second one got a
    // store of its own and kept no earlier data.
    QVERIFY(!c.session.workspace()->channels()->loaded());
    QCOMPARE(c.apis.size(), size_t(2));
}

// While signed out the scope hands out a placeholder store, so its users need no null check. A
// sign-in swaps in the workspace's store, and the sign-out brings the same placeholder back.
void TestSession::scopeOffersPlaceholdersWhileSignedOut()
{
    Console c;
    WorkspaceScope scope(&c.session);
    QSignalSpy spy(&scope, &WorkspaceScope::changed);
    ChannelsStore* placeholder = scope.channels();
    QCOMPARE(scope.channels(), placeholder);  // made once
    // The reload ends normally and the refusal is kept in the store's error, where a view can show
    // it.
    run(placeholder->reload());
    QCOMPARE(placeholder->error()->code(), StatusCode::unauthenticated);
    QCOMPARE(placeholder->error()->message(), QStringLiteral("Sign in first."));

    c.identity->outcomes.push_back(GrpcFailure(StatusCode::unavailable, ""));
    c.responder = [](FakeCall& call) {
        if (call.name == "login")
            call.resolve(consoleLogin("tok", "ana"));
        else if (call.name == "logout")
            call.resolve();
    };
    QVERIFY(!signInError(c, "ana", "pw"));
    // One report for each swap: the first on signing in, the second on signing out.
    QCOMPARE(spy.count(), 1);
    QCOMPARE(scope.channels(), c.session.workspace()->channels());
    run(c.session.signOut());
    QCOMPARE(spy.count(), 2);
    QCOMPARE(scope.channels(), placeholder);
    scope.dispose();
    QVERIFY(placeholder->disposed());
}

// A Secret Service that waits on a prompt nobody answers must not hold up the sign-in;
// what it finally says decides whether Settings reports the sign-in as not remembered.
void TestSession::signInDoesNotWaitForTheStore()
{
    Console c;
    // Holds the write from the start, so the sign-in has to finish while the store is still busy.
    c.store->writeHeld = true;
    c.identity->outcomes = {GrpcFailure(StatusCode::unavailable, ""), GrpcFailure(StatusCode::unavailable, "")};
    c.responder = [](FakeCall& call) {
        if (call.name == "login")
            call.resolve(consoleLogin("tok", "ana"));
        else if (call.name == "logout")
            call.resolve();
    };
    QVERIFY(!signInError(c, "ana", "pw"));
    QVERIFY(c.session.signedIn());
    // Neither true nor false while the write is out: the controller does not know yet.
    QCOMPARE(c.session.remembered(), std::nullopt);
    // Both flags change before the event loop turns again, so the waiting write wakes to a
    // refusal.
    c.store->writeFails = true;
    c.store->writeHeld = false;
    QVERIFY(turnUntil([&] { return c.session.remembered().has_value(); }));
    QCOMPARE(c.session.remembered(), std::optional<bool>(false));
    QVERIFY(!c.store->entry);

    // A write that lands after the session ended does not bring it back at the next start.
    run(c.session.signOut());
    // This time the held write is going to succeed, but only after the session it belongs to has
    // ended.
    c.store->writeFails = false;
    c.store->writeHeld = true;
    QVERIFY(!signInError(c, "ana", "pw"));
    run(c.session.signOut());
    // Counted after the sign-out's own clear, so a further one can only come from the late write
    // being undone.
    const int clears = c.store->clears;
    c.store->writeHeld = false;
    QVERIFY(turnUntil([&] { return c.store->clears > clears; }));
    // The late write did store its entry for a moment; the clear that followed took it out again.
    QVERIFY(!c.store->entry);
    QCOMPARE(c.session.remembered(), std::nullopt);
}

// Only a token the server refuses is forgotten; offline or a time-out keeps it and retries.
void TestSession::restoreKeepsTryingWhileTheServerIsUnreachable()
{
    Console c;
    c.store->entry = R"({"username":"ana","token":"tok-1"})";
    // A short pause between attempts, so that three of them fit easily into the time the test
    // allows.
    c.session.setRestoreRetryMs(10);
    int attempts = 0;
    c.responder = [&](FakeCall& call) {
        if (call.name != "whoAmI")
            return;
        // Attempt 1 finds no server, attempt 2 times out and attempt 3 is answered. The first two
        // must each lead to another try with the same token.
        if (++attempts == 1)
            call.fail(StatusCode::unavailable, QStringLiteral("Cannot reach the server (connection refused)."));
        else if (attempts == 2)
            call.fail(StatusCode::deadlineExceeded, QStringLiteral("The server did not answer in time."));
        else
            call.resolve(user("ana"));
    };
    QStringList problems;
    connect(&c.session, &SessionController::changed, this, [&] {
        // The signal can come more than once with the same problem, so each text is kept only
        // once, in the order first seen.
        if (c.session.restoreProblem() && !problems.contains(*c.session.restoreProblem()))
            problems << *c.session.restoreProblem();
    });
    auto restore = start(c.session.restore());
    QVERIFY(turnUntil([&] { return restore.done(); }));
    restore.get();
    QCOMPARE(attempts, 3);
    QCOMPARE(problems,
             (QStringList{"Cannot reach the server (connection refused).", "The server did not answer in time."}));
    QVERIFY(c.session.signedIn());
    QVERIFY(!c.session.restoreProblem());
    // The session counts as remembered because its entry was never taken out of the store.
    QCOMPARE(c.session.remembered(), std::optional<bool>(true));
    QCOMPARE(c.store->clears, 0);
    QVERIFY(c.store->entry);
}

void TestSession::restoreCanBeGivenUp()
{
    Console c;
    c.store->entry = R"({"username":"ana","token":"tok-1"})";
    c.session.setRestoreRetryMs(10);
    c.responder = [](FakeCall& call) {
        if (call.name == "whoAmI")
            call.fail(StatusCode::unavailable, QStringLiteral("Cannot reach the server (connection refused)."));
    };
    auto restore = start(c.session.restore());
    // Once a problem is reported, at least one attempt has failed and the restore is in its retry
    // cycle, which is the state to give up from.
    QVERIFY(turnUntil([&] { return c.session.restoreProblem().has_value(); }));
    QVERIFY(c.session.restoring());
    c.session.stopRestoring();
    // Giving up takes effect at once, while the restore's own task may still be waiting; the login
    // screen need not wait for it.
    QVERIFY(!c.session.restoring());
    QVERIFY(!c.session.signedIn());
    QVERIFY(turnUntil([&] { return restore.done(); }));
    restore.get();
    // Checked again after the task has ended, since its last steps must not bring the restoring
    // state back.
    QVERIFY(!c.session.restoring());
    // Giving up is no refusal: the entry stays for the next start.
    QVERIFY(c.store->entry);
    QCOMPARE(c.session.lastUsername(), QStringLiteral("ana"));
}

// The console closing while `whoAmI` is out must not look like a refused token.
void TestSession::restoreEndingWithTheConsoleKeepsTheSession()
{
    // On the heap, so the test can destroy the whole console in the middle of the restore.
    auto c = std::make_unique<Console>();
    c->store->entry = R"({"username":"ana","token":"tok-1"})";
    // A share of its own keeps the store readable after the console is gone.
    const std::shared_ptr<MemorySessionStore> store = c->store;
    auto restore = start(c->session.restore());
    // The call is already out when start returns, as the memory store's read does not wait. The
    // shared pointer keeps it answerable once its facade is destroyed.
    const std::shared_ptr<FakeCall> call = c->lastApi()->next("whoAmI");
    QVERIFY(call);
    c.reset();
    // The answer arrives after the controller is gone. The restore must still come to an end, and
    // without clearing the store on the way.
    call->resolve(user("ana"));
    QVERIFY(turnUntil([&] { return restore.done(); }));
    QVERIFY(store->entry);
    QCOMPARE(store->clears, 0);
}

// Runs on a QCoreApplication, so the tests have an event loop but need no display.
QTEST_GUILESS_MAIN(TestSession)
#include "test_session.moc"
