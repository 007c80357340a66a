// The change stream over the real server: READY first, one event per changed object from
// other clients, type filters, a stuck watcher that cannot hold up writers, heartbeats,
// and 16 when the session dies.
#include <QProcess>
#include <QTest>

#include <thread>

#include "guide_client.h"
#include "test_server.h"
#include "watcher.h"

namespace epg = veltrum::epg::v1;
using tavrel::test::GuideClient;
using tavrel::test::TestServer;
using tavrel::test::Watcher;

namespace {

// Integer division rounds down to the full hour before the days are added: 10000 s becomes 7200,
// and one day later is 93600. Each test passes its own number of days, so their programmes do not
// collide on a channel.
int64_t later(int days)
{
    return tavrel::test::nowSeconds() / 3600 * 3600 + days * 24 * 3600;
}

}  // namespace

// All tests but the idle one share a server started with a watch queue of 20. Each logs the viewer
// in afresh, so revoking those sessions in one test does not disturb another.
class TestServerWatch : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void changesFromOtherClientsArrive();
    void typeFilter();
    void stuckWatcherDoesNotHoldUpWriters();
    void oneLargeWriteQueuesOnce();
    void revokedSessionEndsStreamWith16();
    void idleSessionEndsStreamWith16();

private:
    std::unique_ptr<TestServer> m_server;
    std::unique_ptr<GuideClient> m_scheduler;
};

void TestServerWatch::initTestCase()
{
    // The short queue is what the stuck watcher and large write tests build on; their counts of
    // 400 and 40 are chosen well above it.
    m_server = std::make_unique<TestServer>(true, QStringList{"--watch-queue", "20"});
    QVERIFY(m_server->start());
    m_scheduler = std::make_unique<GuideClient>(m_server->epg(), m_server->login("scheduler"));
}

void TestServerWatch::changesFromOtherClientsArrive()
{
    Watcher w(m_server->epg(), m_server->login("viewer"));
    epg::ChangeEvent ev;
    QVERIFY(w.next(&ev));
    QCOMPARE(ev.kind(), epg::CHANGE_EVENT_KIND_READY);

    const int64_t t = later(7);
    epg::Event e;
    // Creating gives version 1. The lock expects 1 and makes it 2, and the removal expects 2; the
    // deletion is announced as version 3.
    QVERIFY(m_scheduler->create(m_scheduler->programme("bulkan", t, t + 1800, "Watched"), false, &e).ok());
    QVERIFY(m_scheduler->setLock(e.id(), true, 1).ok());
    QVERIFY(m_scheduler->remove(e.id(), 2).ok());
    struct Want {
        epg::ChangeEventKind kind;
        int64_t version;
    };
    for (const Want& want : {Want{epg::CHANGE_EVENT_KIND_CREATED, 1}, Want{epg::CHANGE_EVENT_KIND_UPDATED, 2},
                             Want{epg::CHANGE_EVENT_KIND_DELETED, 3}}) {
        QVERIFY(w.next(&ev));
        QCOMPARE(ev.kind(), want.kind);
        QCOMPARE(ev.object_type(), std::string("event"));
        QCOMPARE(ev.object_id(), e.id());
        QCOMPARE(ev.version(), want.version);
        // The event names the account that made the change, not the one watching.
        QCOMPARE(ev.user(), std::string("scheduler"));
        QVERIFY(ev.time().seconds() > 0);
    }
    w.cancel();
    w.finish();
}

void TestServerWatch::typeFilter()
{
    Watcher w(m_server->epg(), m_server->login("viewer"), {"channel"});
    epg::ChangeEvent ev;
    QVERIFY(w.next(&ev));
    QCOMPARE(ev.kind(), epg::CHANGE_EVENT_KIND_READY);
    const int64_t t = later(8);
    // The event to be filtered out is written first: if the filter let it through, it would arrive
    // ahead of the channel event and fail the checks below.
    QVERIFY(m_scheduler->create(m_scheduler->programme("bulkan", t, t + 1800, "Not watched"), false).ok());
    epg::ChannelHealth health;
    QVERIFY(m_scheduler->setMode("amianan", epg::CHANNEL_MODE_MANUAL, 1, &health).ok());
    QVERIFY(w.next(&ev));
    QCOMPARE(ev.object_type(), std::string("channel"));
    QCOMPARE(ev.object_id(), std::string("amianan"));
    QCOMPARE(ev.version(), health.version());
    w.cancel();
    w.finish();
}

void TestServerWatch::stuckWatcherDoesNotHoldUpWriters()
{
    // A client that stops reading, with a tiny flow-control window, and one that reads.
    grpc::ChannelArguments tiny;
    // A small window makes unread events back up in the server soon. The BDP probe is turned off
    // because it would enlarge the window by itself.
    tiny.SetInt(GRPC_ARG_HTTP2_STREAM_LOOKAHEAD_BYTES, 1024);
    tiny.SetInt(GRPC_ARG_HTTP2_BDP_PROBE, 0);
    Watcher stuck(m_server->epgWith(tiny), m_server->login("viewer"));
    Watcher reader(m_server->epg(), m_server->login("viewer"), {"event"});
    epg::ChangeEvent ev;
    // READY is all this watcher reads until the writer is done.
    QVERIFY(stuck.next(&ev));
    QCOMPARE(ev.kind(), epg::CHANGE_EVENT_KIND_READY);
    QVERIFY(reader.next(&ev));

    constexpr int kWrites = 400;
    std::vector<std::string> created;
    // Writing runs in its own thread so that the reader can keep up meanwhile; it has the same
    // limit of 20. Only this thread touches the created list before the join, so no lock is
    // needed.
    std::thread writer([&] {
        const int64_t t = later(10);
        // The programmes lie end to end, 600 s each: the second runs from t + 600 to t + 1200, so
        // none overlaps another.
        for (int i = 0; i < kWrites; ++i) {
            epg::Event e;
            if (m_scheduler
                    ->create(m_scheduler->programme("dalisay", t + i * 600, t + i * 600 + 600, "Flood"), false, &e)
                    .ok())
                created.push_back(e.id());
        }
    });
    int seen = 0;
    while (seen < kWrites && reader.next(&ev))
        ++seen;
    // The join must come before the next check: a failed QVERIFY or QCOMPARE returns from the
    // function, and destroying a thread that is still joinable ends the process. For the same
    // reason the loop above has no checks in it.
    writer.join();
    QCOMPARE(int(created.size()), kWrites);
    QCOMPARE(seen, kWrites);

    // The stuck stream was ended, not with 16, so its client reconnects and reloads.
    int drained = 0;
    while (stuck.next(&ev))
        ++drained;
    const auto status = stuck.finish();
    qInfo() << "stuck watcher read" << drained << "events, then status" << int(status.error_code());
    // Fewer events than writes shows that the stream was cut off and did not merely lag.
    QVERIFY(drained < kWrites);
    QVERIFY(!status.ok());
    QVERIFY(status.error_code() != grpc::StatusCode::UNAUTHENTICATED);
    reader.cancel();
    reader.finish();
}

void TestServerWatch::oneLargeWriteQueuesOnce()
{
    // Accepting a feed that moved a whole day changes far more programmes than a stream
    // may fall behind (20 here): one write still takes one place in the queue.
    Watcher w(m_server->epg(), m_server->login("viewer"), {"event"});
    epg::ChangeEvent ev;
    QVERIFY(w.next(&ev));
    epg::ListRevisionsRequest pending;
    pending.set_channel_id("siklab");
    pending.set_status(epg::REVISION_STATUS_PENDING);
    epg::ListRevisionsResponse revisions;
    QVERIFY(m_scheduler->revisions(pending, &revisions).ok());
    QCOMPARE(revisions.revisions_size(), 1);
    const epg::Revision& r = revisions.revisions(0);
    // More than twice the queue limit of 20, so the accept would overrun the queue if each
    // programme took its own place.
    QVERIFY(r.added() + r.changed() + r.removed() > 40);
    QVERIFY(m_scheduler->accept(r.id(), r.version()).ok());
    const int64_t t = later(9);
    // Written after the accept, so its event marks where the accept's events end.
    epg::Event marker;
    QVERIFY(
        m_scheduler->create(m_scheduler->programme("bulkan", t, t + 1800, "After the accept"), false, &marker).ok());

    int before = 0;
    while (w.next(&ev) && ev.object_id() != marker.id())
        ++before;
    // The loop also stops when the stream ends; ev then does not hold the marker, and this check
    // tells the two cases apart.
    QCOMPARE(ev.object_id(), marker.id());
    // Taking one place in the queue must not merge the events: the watcher still gets one for each
    // programme.
    QVERIFY(before > 40);
    w.cancel();
    w.finish();
}

void TestServerWatch::revokedSessionEndsStreamWith16()
{
    Watcher w(m_server->epg(), m_server->login("viewer"));
    epg::ChangeEvent ev;
    QVERIFY(w.next(&ev));
    // The command works on the data directory from a second process while the server runs, so the
    // open stream has to learn of a change made outside its own process.
    const int rc = QProcess::execute(qEnvironmentVariable("TAVREL_SERVER"),
                                     {"admin", "--data", m_server->dataDir(), "revoke-sessions", "account", "viewer"});
    QCOMPARE(rc, 0);
    // Events still on their way are read off first; the status is there once the stream has ended.
    while (w.next(&ev)) {}
    QCOMPARE(int(w.finish().error_code()), 16);
}

void TestServerWatch::idleSessionEndsStreamWith16()
{
    // Set before the start, because the server process inherits the environment and is given just
    // the variable's name.
    qputenv("TAVREL_TEST_OWNER_PASSWORD", "owner-password-123");
    TestServer server(
        false, {"--owner-password-env", "TAVREL_TEST_OWNER_PASSWORD", "--idle-timeout", "3s", "--heartbeat", "1s"});
    QVERIFY(server.start());
    Watcher w(server.epg(), server.login("owner", "owner-password-123"));
    epg::ChangeEvent ev;
    QVERIFY(w.next(&ev, false));
    QCOMPARE(ev.kind(), epg::CHANGE_EVENT_KIND_READY);
    int heartbeats = 0;
    // Passing false lets heartbeats through to be counted. They come every second against an idle
    // limit of 3 s, so the stream ending at all shows that they do not keep the session alive.
    while (w.next(&ev, false))
        heartbeats += ev.kind() == epg::CHANGE_EVENT_KIND_HEARTBEAT;
    // The exact number depends on timing, so one is enough.
    QVERIFY(heartbeats >= 1);
    const auto status = w.finish();
    QCOMPARE(int(status.error_code()), 16);
    QVERIFY(!status.error_message().empty());
}

QTEST_GUILESS_MAIN(TestServerWatch)
#include "test_server_watch.moc"
