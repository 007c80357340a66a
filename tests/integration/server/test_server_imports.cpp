// CSV import over the real server: the template previews and commits clean, a commit is
// bound to the previewed bytes, bad files commit nothing, overlaps are named, and a batch
// reverts as a whole.
#include <QDateTime>
#include <QTest>

#include <openssl/evp.h>

#include "guide_client.h"
#include "test_server.h"
#include "veltrum/epg/v1/imports.grpc.pb.h"
#include "watcher.h"

namespace epg = veltrum::epg::v1;
using tavrel::test::GuideClient;
using tavrel::test::TestServer;
using tavrel::test::Watcher;

namespace {

// Typed as int64_t so that products such as `days * kDay` are worked out in 64 bits before they
// meet Unix seconds.
constexpr int64_t kDay = 24 * 3600;

// The Manila date `days` from today, as the file writes it.
std::string manilaDate(int days)
{
    // Manila runs eight hours ahead of UTC all year, so shifting the clock by 8 hours and reading
    // the result as UTC gives the local calendar date. At 22:13 UTC on the 14th the shifted time
    // is 06:13 on the 15th, and the 15th is what `days` counts from.
    return QDateTime::fromSecsSinceEpoch(tavrel::test::nowSeconds() + 8 * 3600 + days * kDay, Qt::UTC)
        .date()
        .toString(Qt::ISODate)
        .toStdString();
}

// Unix seconds of HH:MM Manila time, `days` from today.
int64_t manilaAt(int days, int hour, int minute = 0)
{
    // The same 8 hour shift as in manilaDate, so both helpers agree on which day is today.
    const int64_t now = tavrel::test::nowSeconds();
    // Integer division drops the time of day in shifted time, and taking 8 hours off again turns
    // that local midnight back into real Unix time. For now = 1700000000: shifted 1700028800, cut
    // to 1700006400, midnight at 1699977600; three days on at 10:00 gives 1700272800.
    return (now + 8 * 3600) / kDay * kDay - 8 * 3600 + days * kDay + hour * 3600 + minute * 60;
}

// Lower-case hex digest, worked out apart from the server so that the hash in a preview can be
// checked against it as plain text.
std::string sha256(const std::string& bytes)
{
    unsigned char d[32];
    unsigned int n = 0;
    EVP_Digest(bytes.data(), bytes.size(), d, &n, EVP_sha256(), nullptr);
    std::string hex;
    for (unsigned int i = 0; i < n; ++i) {
        // The high four bits come first, then the low four: byte 0xa5 becomes "a5", and the 32
        // bytes give 64 characters.
        static const char* digits = "0123456789abcdef";
        hex += digits[d[i] >> 4];
        hex += digits[d[i] & 15];
    }
    return hex;
}

// Import calls made under one user's token. Each method hands back the raw gRPC status, so a test
// can check a refusal as easily as a success. Every call builds its own ClientContext, because
// gRPC does not allow one to be reused for a second call.
class Imports {
public:
    Imports(std::shared_ptr<grpc::Channel> channel, std::string token)
        : m_stub(epg::ImportService::NewStub(channel))
        , m_token(std::move(token))
    {
    }
    grpc::Status preview(const std::string& csv, epg::ImportPreview* out)
    {
        grpc::ClientContext ctx;
        tavrel::test::authorize(ctx, m_token);
        epg::PreviewRequest req;
        req.set_file_name("week.csv");
        req.set_csv(csv);
        return m_stub->Preview(&ctx, req, out);
    }
    // The hash is passed in rather than computed here, which lets a test send one that does not
    // match the bytes, or none.
    grpc::Status commit(const std::string& csv, const std::string& sha, epg::ImportBatch* out)
    {
        grpc::ClientContext ctx;
        tavrel::test::authorize(ctx, m_token);
        epg::CommitRequest req;
        req.set_file_name("week.csv");
        req.set_csv(csv);
        req.set_expected_sha256(sha);
        return m_stub->Commit(&ctx, req, out);
    }
    grpc::Status revert(const std::string& id, int64_t version, epg::ImportBatch* out)
    {
        grpc::ClientContext ctx;
        tavrel::test::authorize(ctx, m_token);
        epg::RevertRequest req;
        req.set_batch_id(id);
        req.set_expected_version(version);
        return m_stub->Revert(&ctx, req, out);
    }
    // `out` is written whatever the status is, so check the status before using the text.
    grpc::Status templateCsv(std::string* out)
    {
        grpc::ClientContext ctx;
        tavrel::test::authorize(ctx, m_token);
        epg::TemplateResponse resp;
        const auto status = m_stub->Template(&ctx, epg::TemplateRequest(), &resp);
        *out = resp.csv();
        return status;
    }
    grpc::Status batches(epg::ListBatchesResponse* out)
    {
        grpc::ClientContext ctx;
        tavrel::test::authorize(ctx, m_token);
        epg::ListBatchesRequest req;
        // The batch counts compared before and after a commit rely on the total staying under this
        // limit.
        req.set_limit(50);
        return m_stub->ListBatches(&ctx, req, out);
    }

private:
    std::unique_ptr<epg::ImportService::Stub> m_stub;
    std::string m_token;
};

}  // namespace

// Qt Test runs the private slots in the order they are declared, starting with initTestCase, and
// all of them share one server. What one test commits is still there for the next, so the files
// built by hand each use their own day: 3, 4, 5 and 6 days from today.
class TestServerImports : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void templatePreviewsAndCommits();
    void commitIsBoundToThePreviewedBytes();
    void badFilesCommitNothing();
    void overlapsAreNamed();
    void batchRevertsAsAWhole();

private:
    // Declared under plain `private`, not among the slots, so Qt Test does not run it as a test.
    int scheduleCount(const std::string& channel, int64_t from, int64_t to, epg::Layer layer);

    // Declared before the clients, so it is destroyed after them.
    std::unique_ptr<TestServer> m_server;
    std::unique_ptr<Imports> m_scheduler;
    std::unique_ptr<GuideClient> m_guide;
    std::string m_schedulerToken;
};

void TestServerImports::initTestCase()
{
    m_server = std::make_unique<TestServer>();
    // A failure here makes Qt Test skip the test functions, so they can use the members without
    // null checks.
    QVERIFY(m_server->start());
    m_schedulerToken = m_server->login("scheduler");
    m_scheduler = std::make_unique<Imports>(m_server->epg(), m_schedulerToken);
    m_guide = std::make_unique<GuideClient>(m_server->epg(), m_schedulerToken);
}

// Counts the events of one layer in a time range. A failed call gives -1, so a test that expects 0
// cannot pass just because the query broke.
int TestServerImports::scheduleCount(const std::string& channel, int64_t from, int64_t to, epg::Layer layer)
{
    epg::GetScheduleResponse sched;
    if (!m_guide->schedule(channel, from, to, &sched).ok())
        return -1;
    int n = 0;
    for (const auto& e : sched.events())
        n += e.layer() == layer;
    return n;
}

void TestServerImports::templatePreviewsAndCommits()
{
    std::string csv;
    QVERIFY(m_scheduler->templateCsv(&csv).ok());
    // With a start position of 0, rfind only tries the front of the string, which makes this a
    // "starts with" check.
    QVERIFY(csv.rfind("channel_id,date,start,end,duration,title,", 0) == 0);

    Watcher watcher(m_server->epg(), m_server->login("viewer"), {"batch"});
    epg::ChangeEvent ev;
    // One event is taken off the stream before anything is changed, so that the next one read can
    // be checked as the batch being created.
    QVERIFY(watcher.next(&ev));

    epg::ImportPreview preview;
    QVERIFY(m_scheduler->preview(csv, &preview).ok());
    QCOMPARE(preview.sha256(), sha256(csv));
    QCOMPARE(preview.rows_size(), 2);
    QCOMPARE(preview.good(), 2);
    QCOMPARE(preview.bad(), 0);
    QVERIFY(preview.committable());
    QCOMPARE(preview.rows(0).line(), 2);
    QCOMPARE(preview.rows(1).line(), 3);
    epg::ListBatchesResponse before;
    QVERIFY(m_scheduler->batches(&before).ok());

    epg::ImportBatch batch;
    QVERIFY(m_scheduler->commit(csv, preview.sha256(), &batch).ok());
    QCOMPARE(batch.event_count(), 2);
    QCOMPARE(batch.created_by(), std::string("scheduler"));
    QCOMPARE(batch.version(), int64_t(1));
    QVERIFY(!batch.reverted());

    QVERIFY(watcher.next(&ev));
    QCOMPARE(ev.object_type(), std::string("batch"));
    QCOMPARE(ev.object_id(), batch.id());
    QCOMPARE(ev.kind(), epg::CHANGE_EVENT_KIND_CREATED);

    epg::ListBatchesResponse after;
    QVERIFY(m_scheduler->batches(&after).ok());
    QCOMPARE(after.batches_size(), before.batches_size() + 1);
    // The newest batch is listed first.
    QCOMPARE(after.batches(0).id(), batch.id());

    epg::ListAuditRequest req;
    req.set_object_id(batch.id());
    epg::ListAuditResponse audit;
    QVERIFY(m_guide->audit(req, &audit).ok());
    QCOMPARE(audit.entries_size(), 1);
    QCOMPARE(audit.entries(0).action(), std::string("import.commit"));
}

void TestServerImports::commitIsBoundToThePreviewedBytes()
{
    const std::string csv = "channel_id,date,start,end,title\ndalisay," + manilaDate(3) + ",10:00,11:00,Bound\n";
    epg::ImportPreview preview;
    QVERIFY(m_scheduler->preview(csv, &preview).ok());
    // The added row is well formed and starts where the first one ends, so the changed bytes are
    // the only ground for refusal.
    const std::string changed = csv + "dalisay," + manilaDate(3) + ",11:00,12:00,Slipped in\n";
    epg::ImportBatch batch;
    auto status = m_scheduler->commit(changed, preview.sha256(), &batch);
    QCOMPARE(status.error_code(), grpc::StatusCode::FAILED_PRECONDITION);
    // An empty hash is refused like a wrong one; it does not switch the check off.
    status = m_scheduler->commit(csv, "", &batch);
    QCOMPARE(status.error_code(), grpc::StatusCode::FAILED_PRECONDITION);
    QCOMPARE(scheduleCount("dalisay", manilaAt(3, 0), manilaAt(4, 0), epg::LAYER_CSV), 0);

    Imports viewer(m_server->epg(), m_server->login("viewer"));
    QVERIFY(viewer.preview(csv, &preview).ok());
    // Same bytes and the matching hash, so only the role stands in the way: a viewer may preview
    // but not commit.
    QCOMPARE(viewer.commit(csv, preview.sha256(), &batch).error_code(), grpc::StatusCode::PERMISSION_DENIED);
    QCOMPARE(scheduleCount("dalisay", manilaAt(3, 0), manilaAt(4, 0), epg::LAYER_CSV), 0);
}

void TestServerImports::badFilesCommitNothing()
{
    const std::string day = manilaDate(4);
    // One good row, then four that each fail in their own way: a date that does not exist, a start
    // past 24:00, an unknown channel, and an end equal to the start. A row gives either an end or
    // a duration and leaves the other column empty.
    const std::string csv = "channel_id,date,start,end,duration,title\n"
                            "dalisay,"
                            + day
                            + ",06:00,07:00,,Good\n"
                              "dalisay,2026-02-30,06:00,07:00,,Bad day\n"
                              "dalisay,"
                            + day
                            + ",24:30,,30,Bad time\n"
                              "no-such-channel,"
                            + day
                            + ",08:00,09:00,,Nowhere\n"
                              "dalisay,"
                            + day + ",09:00,09:00,,Empty\n";
    epg::ImportPreview preview;
    QVERIFY(m_scheduler->preview(csv, &preview).ok());
    QCOMPARE(preview.good(), 1);
    QCOMPARE(preview.bad(), 4);
    QVERIFY(!preview.committable());
    QCOMPARE(preview.unknown_channels_size(), 1);
    QCOMPARE(preview.unknown_channels(0), std::string("no-such-channel"));
    // Row 0 is the good one, so the loop starts at 1. Bad rows still carry their title, which
    // names the row if the check fails.
    for (int i = 1; i < 5; ++i)
        QVERIFY2(!preview.rows(i).error().empty(), preview.rows(i).event().title().at("en").c_str());
    epg::ImportBatch batch;
    // The hash matches here, so the refusal comes from the bad rows. The count below shows that
    // the good row was not stored either.
    QCOMPARE(m_scheduler->commit(csv, preview.sha256(), &batch).error_code(), grpc::StatusCode::FAILED_PRECONDITION);
    QCOMPARE(scheduleCount("dalisay", manilaAt(4, 0), manilaAt(5, 0), epg::LAYER_CSV), 0);

    // Files that cannot be read at all: 3 with a sentence, for the preview and the commit.
    for (const std::string& file :
         {std::string("channel_id,date,start,end,title\ndalisay,") + day + ",06:00,07:00,Caf\xe9\n",
          std::string("channel_id,date,start,end,title,title\n"), std::string("channel,when\nx,y\n")}) {
        // The three files fail for different reasons: a lone 0xe9 byte, which is not valid UTF-8,
        // a repeated title column, and a header without the expected columns.
        const auto status = m_scheduler->preview(file, &preview);
        QCOMPARE(status.error_code(), grpc::StatusCode::INVALID_ARGUMENT);
        QVERIFY(!status.error_message().empty());
        // The failed preview gives no hash to use, so it is computed locally. That way the commit
        // is refused for its content and not for a mismatch.
        QCOMPARE(m_scheduler->commit(file, sha256(file), &batch).error_code(), grpc::StatusCode::INVALID_ARGUMENT);
    }
}

void TestServerImports::overlapsAreNamed()
{
    epg::Event hand;
    QVERIFY(
        m_guide->create(m_guide->programme("dalisay", manilaAt(5, 20), manilaAt(5, 21), "Hand Special"), false, &hand)
            .ok());
    const std::string day = manilaDate(5);
    const std::string first = "channel_id,date,start,end,title\ndalisay," + day + ",06:00,08:00,Imported Morning\n";
    epg::ImportPreview preview;
    epg::ImportBatch batch;
    QVERIFY(m_scheduler->preview(first, &preview).ok());
    QVERIFY(m_scheduler->commit(first, preview.sha256(), &batch).ok());

    const std::string second = "channel_id,date,start,end,title\n"
                               "dalisay,"
                               + day
                               + ",07:00,07:30,Over the import\n"
                                 "dalisay,"
                               + day
                               + ",20:30,21:30,Over the hand edit\n"
                                 "dalisay,"
                               + day
                               + ",21:00,22:00,Over the line before\n"
                                 "dalisay,"
                               + day + ",23:00,23:30,Clear\n";
    QVERIFY(m_scheduler->preview(second, &preview).ok());
    QCOMPARE(preview.rows_size(), 4);
    QVERIFY(preview.committable());  // overlaps warn; they do not stop a commit
    QVERIFY2(QString::fromStdString(preview.rows(0).overlap()).contains("Imported Morning"),
             preview.rows(0).overlap().c_str());
    QVERIFY2(QString::fromStdString(preview.rows(1).overlap()).contains("hand edit \"Hand Special\""),
             preview.rows(1).overlap().c_str());
    QVERIFY2(QString::fromStdString(preview.rows(1).overlap()).contains("line 4"), preview.rows(1).overlap().c_str());
    QVERIFY2(QString::fromStdString(preview.rows(2).overlap()).contains("line 3"), preview.rows(2).overlap().c_str());
    QCOMPARE(preview.rows(3).overlap(), std::string());
}

void TestServerImports::batchRevertsAsAWhole()
{
    std::string csv = "channel_id,date,start,duration,title\n";
    // Hours 0 to 23 at 60 minutes each fill the day without gaps or overlaps. Hours below 10 are
    // written with one digit, as in "7:00", and the last row ends exactly at midnight.
    for (int h = 0; h < 24; ++h)
        csv += "amianan," + manilaDate(6) + "," + std::to_string(h) + ":00,60,Hour " + std::to_string(h) + "\n";
    epg::ImportPreview preview;
    epg::ImportBatch batch;
    QVERIFY(m_scheduler->preview(csv, &preview).ok());
    QVERIFY(m_scheduler->commit(csv, preview.sha256(), &batch).ok());
    QCOMPARE(scheduleCount("amianan", manilaAt(6, 0), manilaAt(7, 0), epg::LAYER_CSV), 24);

    // Opened after the commit, so that the deletions counted below come from the revert.
    Watcher watcher(m_server->epg(), m_server->login("viewer"), {"batch", "event"});
    epg::ChangeEvent ev;
    QVERIFY(watcher.next(&ev));

    epg::ImportBatch reverted;
    // A stale or wrong version is refused and changes nothing: the revert two lines down still
    // succeeds with the original version.
    QCOMPARE(m_scheduler->revert(batch.id(), batch.version() + 1, &reverted).error_code(), grpc::StatusCode::ABORTED);
    QCOMPARE(m_scheduler->revert("batch-000000000000", 1, &reverted).error_code(), grpc::StatusCode::NOT_FOUND);
    QVERIFY(m_scheduler->revert(batch.id(), batch.version(), &reverted).ok());
    QVERIFY(reverted.reverted());
    QCOMPARE(reverted.version(), batch.version() + 1);
    QCOMPARE(scheduleCount("amianan", manilaAt(6, 0), manilaAt(7, 0), epg::LAYER_CSV), 0);
    // The current version is sent, so the refusal is about the batch being reverted already. The
    // version is passed by value, so using `reverted` as the output too is harmless.
    QCOMPARE(m_scheduler->revert(batch.id(), reverted.version(), &reverted).error_code(),
             grpc::StatusCode::FAILED_PRECONDITION);

    int deleted = 0;
    bool batchUpdated = false;
    // The deletions and the batch update may arrive in any order, so the loop runs until both are
    // complete or the watcher has no more to give. In the second case the checks below fail.
    while ((deleted < 24 || !batchUpdated) && watcher.next(&ev)) {
        deleted += ev.object_type() == "event" && ev.kind() == epg::CHANGE_EVENT_KIND_DELETED;
        batchUpdated |= ev.object_type() == "batch" && ev.object_id() == batch.id();
    }
    QCOMPARE(deleted, 24);
    QVERIFY(batchUpdated);
}

// Runs on QCoreApplication, so no display is needed. The .moc include must follow because the
// Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestServerImports)
#include "test_server_imports.moc"
