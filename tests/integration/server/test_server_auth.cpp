// Sign-in against the real server: console and identity outcomes, second factors, rights,
// rate limiting, password changes, sign-out and update hints.
#include <QTest>

#include "auth/totp.h"
#include "test_server.h"
#include "veltrum/console/v1/auth.grpc.pb.h"
#include "veltrum/epg/v1/channels.grpc.pb.h"
#include "veltrum/identity/v1/auth.grpc.pb.h"

namespace console = veltrum::console::v1;
namespace identity = veltrum::identity::v1;
namespace epg = veltrum::epg::v1;
using tavrel::test::authorize;
using tavrel::test::TestServer;

// The cases share one demo server and its accounts, and Qt Test runs them in the order declared,
// which matters here. "dan" must sign in before failedSignInsAreLimitedPerUser() uses up his
// attempts, and secondFactorCodeWorksOnce() comes last because it uses a code from the next time
// step, after which the current one is refused. A case that changes an account has to restore it
// or come after those that need it.
class TestServerAuth : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void consoleSignIn_data();
    void consoleSignIn();
    void identitySignIn_data();
    void identitySignIn();
    void identityTokensOnOtherEndpoints();
    void rights();
    void changePassword();
    void signOutEndsTheSession();
    void failedSignInsAreLimitedPerUser();
    void updateHints();
    void secondFactorCodeWorksOnce();

private:
    // These two try a token on the console and EPG listeners, which is how the cases tell whether
    // a session is still good there.
    grpc::Status whoAmI(const std::string& token, console::WhoAmIResponse* out = nullptr);
    grpc::Status listChannels(const std::string& token, int* count = nullptr);
    // The code is worked out at the moment of the call, so use it at once and do not store it.
    std::string code(const std::string& user, bool right);

    std::unique_ptr<TestServer> m_server;
};

void TestServerAuth::initTestCase()
{
    m_server = std::make_unique<TestServer>();
    QVERIFY(m_server->start());
    // Checked here because code() needs both secrets; otherwise a server that printed none would
    // show up later as puzzling sign-in failures.
    QVERIFY(!m_server->secretOf("totp").empty());
    QVERIFY(!m_server->secretOf("ben").empty());
}

std::string TestServerAuth::code(const std::string& user, bool right)
{
    const std::string good = tavrel::server::totp::code(m_server->secretOf(user), tavrel::test::nowSeconds());
    if (right)
        return good;
    std::string bad = good;
    // Changes only the first digit, so the code keeps its length and form: 123456 becomes 223456,
    // and 923456 becomes 023456.
    bad[0] = bad[0] == '9' ? '0' : char(bad[0] + 1);
    return bad;
}

grpc::Status TestServerAuth::whoAmI(const std::string& token, console::WhoAmIResponse* out)
{
    auto stub = console::AuthService::NewStub(m_server->console());
    grpc::ClientContext ctx;
    authorize(ctx, token);
    console::WhoAmIResponse resp;
    auto status = stub->WhoAmI(&ctx, console::WhoAmIRequest(), &resp);
    // Copied for a failed call as well, so look at the status first.
    if (out)
        *out = resp;
    return status;
}

grpc::Status TestServerAuth::listChannels(const std::string& token, int* count)
{
    auto stub = epg::ChannelService::NewStub(m_server->epg());
    grpc::ClientContext ctx;
    authorize(ctx, token);
    epg::ListChannelsResponse resp;
    auto status = stub->ListChannels(&ctx, epg::ListChannelsRequest(), &resp);
    // The number is meaningful only when the returned status is OK.
    if (count)
        *count = resp.channels_size();
    return status;
}

void TestServerAuth::consoleSignIn_data()
{
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("totp");  // "right", "wrong" or empty
    // The expected gRPC status number: 0 is OK and 16 is UNAUTHENTICATED.
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("message");
    // Only read when the sign-in succeeds, so the refused rows hold 0.
    QTest::addColumn<int>("role");

    QTest::newRow("owner") << "owner" << tavrel::test::kDemoPassword << "" << 0 << "" << int(console::ROLE_OWNER);
    QTest::newRow("wrong password") << "owner"
                                    << "nope"
                                    << "" << 16 << "Wrong user name or password." << 0;
    // Has the same code and text as the wrong password above, so the answer does not tell whether
    // the name exists.
    QTest::newRow("unknown user") << "nobody"
                                  << "nope"
                                  << "" << 16 << "Wrong user name or password." << 0;
    // The password is right here, and the text differs from that of a wrong password, so a client
    // can tell that it has to ask for the code.
    QTest::newRow("code missing") << "totp" << tavrel::test::kDemoPassword << "" << 16 << "second factor required" << 0;
    QTest::newRow("code wrong") << "totp" << tavrel::test::kDemoPassword << "wrong" << 16
                                << "second factor code is wrong" << 0;
    QTest::newRow("code right") << "totp" << tavrel::test::kDemoPassword << "right" << 0 << ""
                                << int(console::ROLE_SCHEDULER);
}

// Signs in on the console listener with the values of one row. The code cannot be in the table
// itself because it depends on the time, so the row only says which kind is wanted.
void TestServerAuth::consoleSignIn()
{
    QFETCH(QString, user);
    QFETCH(QString, password);
    QFETCH(QString, totp);
    QFETCH(int, code);
    QFETCH(QString, message);
    QFETCH(int, role);

    auto stub = console::AuthService::NewStub(m_server->console());
    grpc::ClientContext ctx;
    console::LoginRequest req;
    req.set_username(user.toStdString());
    req.set_password(password.toStdString());
    // With an empty column the field stays unset, which is the "code missing" case. this-> is
    // needed because the local int code hides the method.
    if (!totp.isEmpty())
        req.set_totp(this->code(user.toStdString(), totp == "right"));
    console::LoginResponse resp;
    const auto status = stub->Login(&ctx, req, &resp);
    QCOMPARE(int(status.error_code()), code);
    // Compared in every row, so a successful sign-in must have an empty message.
    QCOMPARE(QString::fromStdString(status.error_message()), message);
    if (code == 0) {
        // 256 bits at 6 bits a character need 43 characters when there is no padding.
        QCOMPARE(resp.token().size(), size_t(43));  // 32 bytes in base64url
        QCOMPARE(resp.user().username(), user.toStdString());
        QCOMPARE(resp.user().roles_size(), 1);
        QCOMPARE(int(resp.user().roles(0)), role);
        QVERIFY(resp.idle_timeout_seconds() > 0);
        // Shows that the token really opens a session and does not just have the right form.
        QVERIFY(whoAmI(resp.token()).ok());
    }
}

void TestServerAuth::identitySignIn_data()
{
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("totp");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("message");
    // Only compared after a successful sign-in.
    QTest::addColumn<bool>("mustChange");

    const QString pw = tavrel::test::kDemoPassword;
    QTest::newRow("ana") << "ana" << pw << "" << 0 << "" << false;
    // 5 is NOT_FOUND: "owner" is a console account that the identity service does not know. It
    // differs from the 16 for a wrong password, so a client can go on to the console.
    QTest::newRow("unknown: try the console") << "owner" << pw << "" << 5 << "" << false;
    QTest::newRow("wrong password") << "ana"
                                    << "nope"
                                    << "" << 16 << "Wrong user name or password." << false;
    QTest::newRow("factor missing") << "ben" << pw << "" << 16 << "second factor required" << false;
    QTest::newRow("factor wrong") << "ben" << pw << "wrong" << 16 << "second factor code is wrong" << false;
    QTest::newRow("factor right") << "ben" << pw << "right" << 0 << "" << false;
    // The sign-in itself succeeds and carries the flag; what such a token may do is checked in
    // identityTokensOnOtherEndpoints().
    QTest::newRow("must change") << "cora" << pw << "" << 0 << "" << true;
}

void TestServerAuth::identitySignIn()
{
    QFETCH(QString, user);
    QFETCH(QString, password);
    QFETCH(QString, totp);
    QFETCH(int, code);
    QFETCH(QString, message);
    QFETCH(bool, mustChange);

    auto stub = identity::AuthService::NewStub(m_server->identity());
    grpc::ClientContext ctx;
    identity::LoginRequest req;
    req.set_username(user.toStdString());
    req.set_password(password.toStdString());
    if (!totp.isEmpty())
        req.set_totp(this->code(user.toStdString(), totp == "right"));
    identity::LoginResponse resp;
    const auto status = stub->Login(&ctx, req, &resp);
    QCOMPARE(int(status.error_code()), code);
    // Unlike on the console, an empty text in the table means that the message is not compared, as
    // in the row with code 5.
    if (!message.isEmpty())
        QCOMPARE(QString::fromStdString(status.error_message()), message);
    if (code == 0) {
        QVERIFY(!resp.token().empty());
        QCOMPARE(resp.must_change_password(), mustChange);
        QCOMPARE(resp.person().username(), user.toStdString());
        // The expiry is an absolute time, so it only has to lie after the present.
        QVERIFY(resp.absolute_expires_at().seconds() > tavrel::test::nowSeconds());
    }
}

// Signs in three people at the identity service and tries their tokens on the console and EPG
// listeners. Their demo accounts differ in what they are allowed there, so the same kind of token
// leads to different answers.
void TestServerAuth::identityTokensOnOtherEndpoints()
{
    // A person with a linked role works on both endpoints with the identity token.
    const std::string ana = m_server->identityLogin("ana");
    console::WhoAmIResponse who;
    QVERIFY(whoAmI(ana, &who).ok());
    QCOMPARE(who.user().username(), std::string("ana"));
    QCOMPARE(who.user().roles_size(), 1);
    QCOMPARE(int(who.user().roles(0)), int(console::ROLE_SCHEDULER));
    int channels = 0;
    QVERIFY(listChannels(ana, &channels).ok());
    // A lower bound, so the demo data may gain channels without breaking this case.
    QVERIFY(channels >= 30);

    // Without a console role: 7, never a session end.
    const std::string dan = m_server->identityLogin("dan");
    // 7 is PERMISSION_DENIED. A token that is no longer valid gets 16 instead, as
    // signOutEndsTheSession() shows.
    QCOMPARE(int(whoAmI(dan).error_code()), 7);
    QCOMPARE(int(listChannels(dan).error_code()), 7);

    // A person who must first finish the account gets no access with that token.
    const std::string cora = m_server->identityLogin("cora");
    // Makes sure the sign-in worked, so that the refusal below concerns a real token and not an
    // empty one.
    QVERIFY(!cora.empty());
    QCOMPARE(int(listChannels(cora).error_code()), 7);
}

// A viewer may list channels but not change a mode. The same SetMode request is then sent with
// three tokens, to separate a known user without the right, who gets 7, from a caller who is not
// signed in, who gets 16.
void TestServerAuth::rights()
{
    const std::string viewer = m_server->login("viewer");
    QVERIFY(listChannels(viewer).ok());

    auto stub = epg::ChannelService::NewStub(m_server->epg());
    epg::SetModeRequest req;
    req.set_id("kalayaan-tv");
    req.set_mode(epg::CHANNEL_MODE_AUTO);
    req.set_expected_version(1);
    // The empty token makes authorize() leave the header out, so both a missing and an unknown
    // token are covered.
    for (const std::string& token : {viewer, std::string(), std::string("not-a-token")}) {
        grpc::ClientContext ctx;
        authorize(ctx, token);
        epg::ChannelHealth resp;
        const auto status = stub->SetMode(&ctx, req, &resp);
        if (token == viewer) {
            QCOMPARE(int(status.error_code()), 7);
            QCOMPARE(status.error_message(), std::string("Your role cannot change the guide."));
        } else {
            QCOMPARE(int(status.error_code()), 16);
        }
    }
}

// Tries the refused changes first, while the old password still holds, then makes a real change
// and follows it through two sessions of the same user.
void TestServerAuth::changePassword()
{
    auto stub = console::AuthService::NewStub(m_server->console());
    const std::string token = m_server->login("scheduler");
    // A second session of the same user, which is expected to end when the first one changes the
    // password.
    const std::string elsewhere = m_server->login("scheduler");
    // Returns the status of one change, made in the given session with a context of its own.
    auto change = [&](const std::string& session, const std::string& oldPw, const std::string& newPw) {
        grpc::ClientContext ctx;
        authorize(ctx, session);
        console::ChangePasswordRequest req;
        req.set_old_password(oldPw);
        req.set_new_password(newPw);
        console::ChangePasswordResponse resp;
        return stub->ChangePassword(&ctx, req, &resp);
    };

    // A wrong current password gives 3 and not 16, so a client does not take it for the end of its
    // session.
    auto status = change(token, "wrong", "a-long-new-password");
    QCOMPARE(int(status.error_code()), 3);
    QCOMPARE(status.error_message(), std::string("The current password is wrong."));
    // Here the current password is right, so the refusal is about the new one.
    QCOMPARE(int(change(token, tavrel::test::kDemoPassword, "short").error_code()), 3);
    // The token of "ana" is valid on the console, but her password is kept by the identity
    // service, so the answer is 9, FAILED_PRECONDITION.
    status = change(m_server->identityLogin("ana"), tavrel::test::kDemoPassword, "a-long-new-password");
    QCOMPARE(int(status.error_code()), 9);
    QCOMPARE(status.error_message(), std::string("Change this password in the identity service."));

    QVERIFY(change(token, tavrel::test::kDemoPassword, "a-long-new-password").ok());
    QVERIFY(whoAmI(token).ok());  // the session goes on
    QCOMPARE(int(whoAmI(elsewhere).error_code()), 16);  // whoever knew the old password is out
    QVERIFY(m_server->login("scheduler", "a-long-new-password").size() > 0);
    // Puts the demo password back, since the server is shared and login() uses that password by
    // default. It also shows that the first session can still make changes.
    QVERIFY(change(token, "a-long-new-password", tavrel::test::kDemoPassword).ok());
}

// Signs out once on each sign-in service and then tries the old token. A console token must be
// refused by the console and EPG listeners alike, and an identity token by the EPG listener, so
// ending a session has to take effect beyond the service that ended it.
void TestServerAuth::signOutEndsTheSession()
{
    const std::string token = m_server->login("owner");
    {
        auto stub = console::AuthService::NewStub(m_server->console());
        grpc::ClientContext ctx;
        authorize(ctx, token);
        console::LogoutResponse resp;
        // The call names no session; the token in the header decides which one ends.
        QVERIFY(stub->Logout(&ctx, console::LogoutRequest(), &resp).ok());
    }
    QCOMPARE(int(whoAmI(token).error_code()), 16);
    QCOMPARE(int(listChannels(token).error_code()), 16);

    const std::string ana = m_server->identityLogin("ana");
    {
        auto stub = identity::AuthService::NewStub(m_server->identity());
        grpc::ClientContext ctx;
        authorize(ctx, ana);
        identity::LogoutResponse resp;
        QVERIFY(stub->Logout(&ctx, identity::LogoutRequest(), &resp).ok());
    }
    QCOMPARE(int(listChannels(ana).error_code()), 16);
}

void TestServerAuth::failedSignInsAreLimitedPerUser()
{
    auto stub = identity::AuthService::NewStub(m_server->identity());
    // Returns only the status number, which is all that the comparisons below need.
    auto attempt = [&](const std::string& user, const std::string& password) {
        grpc::ClientContext ctx;
        identity::LoginRequest req;
        req.set_username(user);
        req.set_password(password);
        identity::LoginResponse resp;
        return int(stub->Login(&ctx, req, &resp).error_code());
    };
    // The five wrong guesses, "guess-0" to "guess-4", are still answered as ordinary failures with
    // 16; the sixth attempt is the first to get 8, RESOURCE_EXHAUSTED.
    for (int i = 0; i < 5; ++i)
        QCOMPARE(attempt("dan", "guess-" + std::to_string(i)), 16);
    // Even the right password waits now; other users do not.
    QCOMPARE(attempt("dan", tavrel::test::kDemoPassword), 8);
    // Comes from the same client and address as the attempts for "dan", so the limit must go by
    // user name.
    QCOMPARE(attempt("ana", tavrel::test::kDemoPassword), 0);
}

// Needs a server of its own because the app versions are given as serve flags. The number after
// the plus sign is what counts: 9 is below the 10 of --app-refuse-below and is refused, while 10
// is accepted.
void TestServerAuth::updateHints()
{
    qputenv("TAVREL_TEST_OWNER_PASSWORD", "owner-password-123");
    TestServer server(false, {"--owner-password-env", "TAVREL_TEST_OWNER_PASSWORD", "--app-latest", "1.0.1+11",
                              "--app-minimum", "10", "--app-refuse-below", "10"});
    QVERIFY(server.start());
    auto stub = console::AuthService::NewStub(server.console());
    auto login = [&](const std::string& app, grpc::ClientContext& ctx) {
        // The token is empty because nobody is signed in yet; only the app header and the deadline
        // are set.
        authorize(ctx, "", app);
        console::LoginRequest req;
        req.set_username("owner");
        req.set_password("owner-password-123");
        console::LoginResponse resp;
        return stub->Login(&ctx, req, &resp);
    };
    {
        grpc::ClientContext ctx;
        const auto status = login("tavrel-epg/1.0.0+9", ctx);
        QCOMPARE(int(status.error_code()), 9);
        // rfind with position 0 matches only at the start, so this tests the prefix and leaves the
        // rest of the text free.
        QVERIFY(status.error_message().rfind("app-update-required: ", 0) == 0);
    }
    // The empty entry sends no app header at all; such a client is let in and gets the same hints.
    for (const std::string app : {"tavrel-epg/1.0.0+10", ""}) {
        grpc::ClientContext ctx;
        QVERIFY(login(app, ctx).ok());
        // The headers belong to ctx and can be read once the call has finished, so ctx is made by
        // the caller of the lambda and not inside it.
        const auto& headers = ctx.GetServerInitialMetadata();
        const auto latest = headers.find("x-veltrum-app-latest");
        const auto minimum = headers.find("x-veltrum-app-minimum");
        QVERIFY(latest != headers.end() && minimum != headers.end());
        // The metadata values are not null-terminated, so the strings are built from pointer and
        // length.
        QCOMPARE(std::string(latest->second.data(), latest->second.size()), std::string("1.0.1+11"));
        QCOMPARE(std::string(minimum->second.data(), minimum->second.size()), std::string("10"));
    }
}

void TestServerAuth::secondFactorCodeWorksOnce()
{
    // The next step's code: accepted now, and later than any code used before.
    const std::string secret = m_server->secretOf("totp");
    // Codes change every 30 seconds, so adding 30 always lands in the next step: 1000000010 is in
    // step 33333333 and 1000000040 in step 33333334.
    const std::string next = tavrel::server::totp::code(secret, tavrel::test::nowSeconds() + 30);
    const std::string current = tavrel::server::totp::code(secret, tavrel::test::nowSeconds());
    auto stub = console::AuthService::NewStub(m_server->console());
    // Passes the code as given, unlike consoleSignIn(), so that the very same code can be sent
    // twice.
    auto login = [&](const std::string& code) {
        grpc::ClientContext ctx;
        console::LoginRequest req;
        req.set_username("totp");
        req.set_password(tavrel::test::kDemoPassword);
        req.set_totp(code);
        console::LoginResponse resp;
        return stub->Login(&ctx, req, &resp);
    };
    QVERIFY(login(next).ok());
    // next is refused because it was just used, and current because it belongs to an earlier step
    // than the last one accepted. Both get the text of a wrong code, so the answer does not reveal
    // that the code had been valid.
    for (const auto& replay : {next, current}) {
        const auto status = login(replay);
        QCOMPARE(int(status.error_code()), 16);
        QCOMPARE(status.error_message(), std::string("second factor code is wrong"));
    }
}

QTEST_GUILESS_MAIN(TestServerAuth)
#include "test_server_auth.moc"
