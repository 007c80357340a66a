// The wire facts that peers rely on: encodings, packing, 64-bit ids, raw bytes and
// the full method paths.
#include <QTest>

#include <google/protobuf/descriptor.h>

#include "veltrum/console/v1/auth.pb.h"
#include "veltrum/epg/v1/audit.pb.h"
#include "veltrum/epg/v1/channels.pb.h"
#include "veltrum/epg/v1/imports.pb.h"
#include "veltrum/epg/v1/patterns.pb.h"
#include "veltrum/epg/v1/revisions.pb.h"
#include "veltrum/epg/v1/schedule.pb.h"
#include "veltrum/epg/v1/scout.pb.h"
#include "veltrum/epg/v1/sources.pb.h"
#include "veltrum/epg/v1/watch.pb.h"
#include "veltrum/identity/v1/auth.pb.h"

namespace console = veltrum::console::v1;
namespace identity = veltrum::identity::v1;
namespace epg = veltrum::epg::v1;

// Each test pins something the C++ compiler would not notice: a changed field number, type or
// service name still builds but no longer matches what peers send.
class TestProtocol : public QObject {
    Q_OBJECT
private slots:
    void emptyMessagesEncodeToNothing();
    void repeatedScalarsArePacked();
    void int64IdsSurvive();
    void csvIsRawBytes();
    void methodPaths();
};

// Gives the serialized bytes. Both this conversion and toStdString() on the way back carry the
// length along, so NUL bytes inside a message survive the round trip.
static QByteArray wire(const google::protobuf::Message& m)
{
    std::string out;
    m.SerializeToString(&out);
    return QByteArray::fromStdString(out);
}

// Fields at their default value are not written, so a message with nothing set takes zero bytes.
// The reverse holds too: a peer that reads zero bytes sees only defaults and cannot tell an
// explicit 0 from a field left alone.
void TestProtocol::emptyMessagesEncodeToNothing()
{
    const console::LogoutRequest a;
    const console::LogoutResponse b;
    const console::WhoAmIRequest c;
    const console::ChangePasswordResponse d;
    const identity::LogoutRequest e;
    const identity::LogoutResponse f;
    const epg::ListRevisionsRequest g;  // empty channel, unspecified status, limit 0
    const epg::ListChannelsRequest h;
    const epg::WatchRequest i;
    const epg::DeleteEventResponse j;
    const epg::PatternRule k;  // an empty daysOfWeek list writes nothing
    // The pointers refer to the locals above, and the common base class lets one loop check
    // unrelated types. A failure prints the type name of the message concerned.
    const std::vector<const google::protobuf::Message*> all = {&a, &b, &c, &d, &e, &f, &g, &h, &i, &j, &k};
    for (const google::protobuf::Message* m : all)
        QVERIFY2(wire(*m).isEmpty(), m->GetTypeName().c_str());
}

void TestProtocol::repeatedScalarsArePacked()
{
    console::User user;
    // The order of adding is the order on the wire, and each role value is below 128, so it fits
    // in one byte.
    user.add_roles(console::ROLE_OWNER);
    user.add_roles(console::ROLE_SCHEDULER);
    user.add_roles(console::ROLE_TENANT_OWNER);
    // Field 2, wire type 2 (length-delimited), three one-byte varints.
    QCOMPARE(wire(user).toHex(), QByteArray("1203010609"));

    epg::PatternRule rule;
    for (int day : {1, 3, 7})
        rule.add_days_of_week(day);
    // The same layout in field 1: the tag is (1 << 3) | 2 = 0a, followed by length 3 and the days
    // 1, 3 and 7.
    QCOMPARE(wire(rule).toHex(), QByteArray("0a03010307"));

    console::User decoded;
    QVERIFY(decoded.ParseFromString(wire(user).toStdString()));
    QCOMPARE(decoded.roles_size(), 3);
    QCOMPARE(decoded.roles(2), console::ROLE_TENANT_OWNER);  // known, but grants nothing
}

void TestProtocol::int64IdsSurvive()
{
    // This is 4294967303, just past what 32 bits can hold. An id cut to 32 bits anywhere on the
    // way would come back as 7.
    const qint64 big = (qint64(1) << 32) + 7;
    epg::Revision rev;
    rev.set_id(big);
    // One more than the id, so that mixing up the two fields would show as well.
    rev.set_version(big + 1);
    epg::AuditEntry entry;
    // A larger id, 4294967303000, still far below the 64-bit limit. Cut to 32 bits it would come
    // back as 7000.
    entry.set_id(big * 1000);
    epg::DecideRevisionRequest decide;
    decide.set_revision_id(big);

    // Each message is decoded into a fresh object, so the compared values can only come from the
    // wire.
    epg::Revision rev2;
    QVERIFY(rev2.ParseFromString(wire(rev).toStdString()));
    QCOMPARE(rev2.id(), big);
    QCOMPARE(rev2.version(), big + 1);
    epg::AuditEntry entry2;
    QVERIFY(entry2.ParseFromString(wire(entry).toStdString()));
    QCOMPARE(entry2.id(), big * 1000);
    epg::DecideRevisionRequest decide2;
    QVERIFY(decide2.ParseFromString(wire(decide).toStdString()));
    QCOMPARE(decide2.revision_id(), big);
}

void TestProtocol::csvIsRawBytes()
{
    // Latin-1 "é", a lone continuation byte and a NUL: not UTF-8, and must not be touched.
    static constexpr char kBytes[] = "channel_id,title\nabc,Caf\xe9 \x80\x00!\n";
    // The length is passed explicitly because a constructor taking only the pointer would stop at
    // the NUL inside the text. The 1 taken off is the terminator the compiler adds to the literal.
    const std::string content(kBytes, sizeof kBytes - 1);
    epg::PreviewRequest preview;
    preview.set_file_name("week.csv");
    preview.set_csv(content);
    epg::CommitRequest commit;
    // Preview and commit carry the file separately, so both fields have to keep it byte for byte.
    commit.set_csv(content);
    commit.set_expected_sha256("ab");

    epg::PreviewRequest p2;
    QVERIFY(p2.ParseFromString(wire(preview).toStdString()));
    QCOMPARE(p2.csv(), content);
    epg::CommitRequest c2;
    QVERIFY(c2.ParseFromString(wire(commit).toStdString()));
    QCOMPARE(c2.csv(), content);
    // A string and a bytes field look the same on the wire, so the declared type is checked as
    // well. A string field must hold valid UTF-8, which this content is not.
    QCOMPARE(epg::PreviewRequest::descriptor()->FindFieldByName("csv")->type(),
             google::protobuf::FieldDescriptor::TYPE_BYTES);
}

void TestProtocol::methodPaths()
{
    // The order counts: it follows the files array below, then the services within each file, then
    // the methods as declared. A new method has to be entered at its matching place.
    const QStringList expected = {
        "/veltrum.console.v1.AuthService/Login",         "/veltrum.console.v1.AuthService/Logout",
        "/veltrum.console.v1.AuthService/WhoAmI",        "/veltrum.console.v1.AuthService/ChangePassword",
        "/veltrum.identity.v1.AuthService/Login",        "/veltrum.identity.v1.AuthService/Logout",
        "/veltrum.epg.v1.ChannelService/ListChannels",   "/veltrum.epg.v1.ChannelService/SetMode",
        "/veltrum.epg.v1.ChannelService/FetchNow",       "/veltrum.epg.v1.ScheduleService/GetSchedule",
        "/veltrum.epg.v1.ScheduleService/CreateEvent",   "/veltrum.epg.v1.ScheduleService/UpdateEvent",
        "/veltrum.epg.v1.ScheduleService/DeleteEvent",   "/veltrum.epg.v1.ScheduleService/SetLock",
        "/veltrum.epg.v1.RevisionService/ListRevisions", "/veltrum.epg.v1.RevisionService/GetDiff",
        "/veltrum.epg.v1.RevisionService/Accept",        "/veltrum.epg.v1.RevisionService/Reject",
        "/veltrum.epg.v1.AuditService/ListAudit",        "/veltrum.epg.v1.WatchService/Watch",
        "/veltrum.epg.v1.SourceService/ListSources",     "/veltrum.epg.v1.SourceService/AddSource",
        "/veltrum.epg.v1.SourceService/SetPrimary",      "/veltrum.epg.v1.SourceService/Approve",
        "/veltrum.epg.v1.SourceService/ProbeFeed",       "/veltrum.epg.v1.SourceService/ListProposals",
        "/veltrum.epg.v1.SourceService/AcceptProposal",  "/veltrum.epg.v1.SourceService/DismissProposal",
        "/veltrum.epg.v1.ImportService/Template",        "/veltrum.epg.v1.ImportService/Preview",
        "/veltrum.epg.v1.ImportService/Commit",          "/veltrum.epg.v1.ImportService/Revert",
        "/veltrum.epg.v1.ImportService/ListBatches",     "/veltrum.epg.v1.PatternService/ListPatterns",
        "/veltrum.epg.v1.PatternService/CreatePattern",  "/veltrum.epg.v1.PatternService/UpdatePattern",
        "/veltrum.epg.v1.PatternService/DeletePattern",  "/veltrum.epg.v1.ScoutService/ListCatalog",
        "/veltrum.epg.v1.ScoutService/AddCatalogFeed",   "/veltrum.epg.v1.ScoutService/RemoveCatalogFeed",
        "/veltrum.epg.v1.ScoutService/StartScout",       "/veltrum.epg.v1.ScoutService/GetScoutRun",
        "/veltrum.epg.v1.ScoutService/ListScoutRuns",    "/veltrum.epg.v1.ScoutService/CancelScout",
    };
    // Each file is reached through one message it defines. Services in a file that is not listed
    // here are not checked, so a new one needs an entry here and its paths above.
    const google::protobuf::FileDescriptor* files[] = {
        console::LoginRequest::descriptor()->file(), identity::LoginRequest::descriptor()->file(),
        epg::ChannelHealth::descriptor()->file(),    epg::Event::descriptor()->file(),
        epg::Revision::descriptor()->file(),         epg::AuditEntry::descriptor()->file(),
        epg::ChangeEvent::descriptor()->file(),      epg::Source::descriptor()->file(),
        epg::ImportBatch::descriptor()->file(),      epg::Pattern::descriptor()->file(),
        epg::ScoutRun::descriptor()->file(),
    };
    QStringList actual;
    for (const auto* file : files)
        for (int s = 0; s < file->service_count(); ++s)
            for (int m = 0; m < file->service(s)->method_count(); ++m) {
                const auto* method = file->service(s)->method(m);
                // The service's full name includes its package and the method adds only its own
                // name: "veltrum.console.v1.AuthService" and "Login" give
                // "/veltrum.console.v1.AuthService/Login". The package is what keeps the two
                // AuthService entries apart.
                actual << QStringLiteral("/%1/%2").arg(QString::fromStdString(file->service(s)->full_name()),
                                                       QString::fromStdString(method->name()));
                // Only Watch streams, and only from the server.
                const bool watch = method->name() == "Watch";
                // Comparing with the flag checks both ways: Watch must stream from the server and
                // no other method may.
                QCOMPARE(method->server_streaming(), watch);
                QVERIFY(!method->client_streaming());
            }
    // Comparing whole lists catches a missing, extra, renamed or moved method.
    QCOMPARE(actual, expected);
}

// Runs without an application object, since nothing here needs an event loop.
QTEST_APPLESS_MAIN(TestProtocol)
#include "test_protocol.moc"
