/*
 * Runs IdentitySignIn over TLS against a fake identity service and checks which alternative of
 * IdentityResult each server answer becomes. The user name passed to login() selects the fake's
 * answer, and outcomes_data() pairs each name with the expected result. client() builds a fresh
 * channel, transport and sign-in object for a given port. Two servers share one fake service and
 * differ in the CA behind their certificate, while g_log shows which calls got through and is
 * cleared before each test.
 */
#include <memory>

#include <QTest>

#include "api/channels.h"
#include "identity/grpc_identity_transport.h"
#include "identity/identity_sign_in.h"
#include "support/free_port.h"
#include "support/run_task.h"
#include "support/test_pki.h"
#include "tls_test_server.h"
#include "veltrum/identity/v1/auth.grpc.pb.h"

using namespace std::chrono_literals;
namespace identity = veltrum::identity::v1;

namespace {

constexpr const char* kIdentityName = "identity.test";

CallLog g_log;

// Answers by user name, the way an identity service answers its people.
class FakeIdentity : public identity::AuthService::Service {
    grpc::Status Login(grpc::ServerContext* context, const identity::LoginRequest* request,
                       identity::LoginResponse* response) override
    {
        g_log.record(context, "Login");
        const std::string& user = request->username();
        using grpc::StatusCode;
        if (user == "down")
            return grpc::Status(StatusCode::UNAVAILABLE, "maintenance");
        // The client's 500 ms deadline passes first, so the client reports code 4, deadline
        // exceeded, and not the CANCELLED returned here.
        if (user == "slow") {
            waitUntilCancelled(context);
            return grpc::Status(StatusCode::CANCELLED, "gone");
        }
        if (user == "nobody")
            return grpc::Status(StatusCode::NOT_FOUND, "No such person.");
        // The empty message makes the client fall back to the name of the status code, which the
        // "legacy" row expects as its text; "gone" below does the same for PERMISSION_DENIED.
        if (user == "legacy")
            return grpc::Status(StatusCode::UNIMPLEMENTED, "");
        if (user == "wrong")
            return grpc::Status(StatusCode::UNAUTHENTICATED, "Wrong user name or password.");
        // Has the same code as a wrong password, so only the message tells the client that a
        // second factor is wanted.
        if (user == "ben")
            return grpc::Status(StatusCode::UNAUTHENTICATED, "Second Factor required");
        if (user == "gone")
            return grpc::Status(StatusCode::PERMISSION_DENIED, "");
        // Names not handled above get a session, "ana" with the token "ana-token". "cora" and
        // "eve" receive a token as well, along with a flag that makes the session unusable for the
        // client.
        response->set_token(user + "-token");
        response->set_idle_timeout_seconds(1800);
        response->set_must_change_password(user == "cora");
        response->set_needs_enrolment(user == "eve");
        return grpc::Status::OK;
    }

    grpc::Status Logout(grpc::ServerContext* context, const identity::LogoutRequest*,
                        identity::LogoutResponse*) override
    {
        g_log.record(context, "Logout");
        return grpc::Status::OK;
    }
};

// The order must match the alternatives of IdentityResult, because outcomes() casts the variant's
// index to this type: index 2 has to be the refusal.
enum class Kind { Ok, Unavailable, Refused, Restricted };

}  // namespace

// Lets Qt Test store the type in a data column; it has to stand outside any namespace.
Q_DECLARE_METATYPE(Kind)

// Every outcome of an identity sign-in, against a fake identity service over TLS.
class TestIdentitySignIn : public QObject {
    Q_OBJECT

private:
    testsupport::TestPki m_pki;
    testsupport::TestPki m_otherCa;
    // Declared before the servers, which hold a pointer to it, so that it is destroyed after them.
    FakeIdentity m_service;
    std::unique_ptr<TlsTestServer> m_server;
    std::unique_ptr<TlsTestServer> m_strangerServer;

    Endpoint endpoint(int port) const { return Endpoint("localhost", port, QString(kIdentityName)); }

    // A short deadline so that the slow case does not take 20 s.
    IdentitySignIn client(int port) const
    {
        return IdentitySignIn(
            std::make_shared<GrpcIdentityTransport>(createIdentityChannel(m_pki.ca(), endpoint(port)), 500ms));
    }

private slots:
    void initTestCase()
    {
        // Both CAs issue a certificate for the same name, so the issuer is the only thing that can
        // make the second server fail.
        const QString leaf = QStringLiteral("identity=") + kIdentityName;
        QVERIFY(m_pki.make({leaf}));
        QVERIFY(m_otherCa.make({leaf}));
        m_server = std::make_unique<TlsTestServer>(m_pki.cert("identity"), m_pki.key("identity"),
                                                   std::vector<grpc::Service*>{&m_service});
        // The right name, but issued by a CA the identity channel does not trust.
        m_strangerServer = std::make_unique<TlsTestServer>(m_otherCa.cert("identity"), m_otherCa.key("identity"),
                                                           std::vector<grpc::Service*>{&m_service});
        QVERIFY(m_server->port() > 0 && m_strangerServer->port() > 0);
    }

    void init() { g_log.clear(); }

    void outcomes_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("secondFactor");
        QTest::addColumn<bool>("fallback");
        // The number in a row name is the gRPC status code. The last three columns are compared
        // only when the result is a refusal.
        QTest::newRow("signed in") << "ana" << Kind::Ok << "" << false << false;
        QTest::newRow("14 unavailable") << "down" << Kind::Unavailable << "" << false << false;
        QTest::newRow("4 too slow") << "slow" << Kind::Unavailable << "" << false << false;
        // Fallback is allowed for codes 5 and 12 only, where the service does not know the person
        // or offers no sign-in. A wrong password, a missing second factor or a denied permission
        // must not open that way.
        QTest::newRow("5 unknown person") << "nobody" << Kind::Refused << "No such person." << false << true;
        QTest::newRow("12 without sign-in") << "legacy" << Kind::Refused << "UNIMPLEMENTED" << false << true;
        QTest::newRow("16 wrong password")
            << "wrong" << Kind::Refused << "Wrong user name or password." << false << false;
        QTest::newRow("16 second factor") << "ben" << Kind::Refused << "Second Factor required" << true << false;
        QTest::newRow("7 without message") << "gone" << Kind::Refused << "PERMISSION_DENIED" << false << false;
        QTest::newRow("must change password") << "cora" << Kind::Restricted << "" << false << false;
        QTest::newRow("needs enrolment") << "eve" << Kind::Restricted << "" << false << false;
    }

    void outcomes()
    {
        QFETCH(QString, user);
        QFETCH(Kind, kind);
        // The temporary sign-in object lives until the whole expression ends, so it outlasts the
        // login that run() waits for. The 10 s limit is well above the 500 ms deadline, so the
        // slow case ends by its deadline.
        const IdentityResult result = run(client(m_server->port()).login(user, "pw", ""), 10000);
        QCOMPARE(Kind(result.index()), kind);

        // The fake records a login before it answers, so even the rows that end as unavailable
        // have an entry here.
        const auto login = g_log.last("Login");
        QVERIFY(login);
        QVERIFY(!login->header("authorization"));
        QCOMPARE(login->header("x-veltrum-app"), std::optional<std::string>("tavrel-epg/1.0.0+10"));

        if (const auto* ok = std::get_if<IdentityOk>(&result)) {
            // "ana" is the only row that ends in success, hence the fixed token. No logout may
            // follow, since this session is kept.
            QCOMPARE(ok->token, QStringLiteral("ana-token"));
            QCOMPARE(ok->idleTimeout, 1800s);
            QCOMPARE(g_log.count("Logout"), 0);
        }
        if (const auto* refused = std::get_if<IdentityRefused>(&result)) {
            QTEST(refused->message, "message");
            QTEST(refused->secondFactorRequired, "secondFactor");
            QTEST(refused->fallbackAllowed, "fallback");
        }
        if (kind == Kind::Restricted) {
            // The session the service opened anyway is ended before the result comes back.
            const auto logout = g_log.last("Logout");
            QVERIFY(logout);
            // The logout must carry the token just issued, so for "cora" the header is "Bearer
            // cora-token".
            QCOMPARE(logout->header("authorization"), "Bearer " + user.toStdString() + "-token");
        }
    }

    void theChannelNamesTheApp()
    {
        run(client(m_server->port()).login("ana", "pw", ""), 10000);
        const auto agent = g_log.last("Login")->header("user-agent");
        QVERIFY(agent);
        // gRPC appends its own agent text after the application's, so only the start is compared,
        // up to the separating space.
        QVERIFY2(agent->starts_with("Tavrel EPG 1.0.0 "), agent->c_str());
    }

    void nothingListensOnThePort()
    {
        const IdentitySignIn signIn = client(testsupport::freeLoopbackPort());
        QVERIFY(std::holds_alternative<IdentityUnavailable>(run(signIn.login("ana", "pw", ""), 15000)));
        run(signIn.logout("ana-token"), 15000);  // completes without a failure
    }

    // The name "ana" would sign in on the other server, but here the handshake fails first. That
    // counts as unavailable, not as a refusal, and the fake sees no login.
    void anotherCaIsRefused()
    {
        const IdentityResult result = run(client(m_strangerServer->port()).login("ana", "pw", ""), 10000);
        QVERIFY(std::holds_alternative<IdentityUnavailable>(result));
        QCOMPARE(g_log.count("Login"), 0);
    }
};

QTEST_GUILESS_MAIN(TestIdentitySignIn)
#include "test_identity_sign_in.moc"
