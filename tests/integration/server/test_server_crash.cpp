// kill -9 during concurrent writes: after a restart the database is consistent and every
// write the server acknowledged is there.
#include <QTest>

#include <atomic>
#include <mutex>
#include <set>
#include <thread>

#include "guide_client.h"
#include "storage/sqlite_db.h"
#include "test_server.h"

namespace epg = veltrum::epg::v1;
using tavrel::test::GuideClient;
using tavrel::test::TestServer;

// Four clients write to one channel until the server is killed under them. The ids they got
// replies for are then compared with what the restarted server returns, and the database file is
// checked directly.
class TestServerCrash : public QObject {
    Q_OBJECT
private slots:
    void acknowledgedWritesSurviveKill9();
};

void TestServerCrash::acknowledgedWritesSurviveKill9()
{
    TestServer server;
    QVERIFY(server.start());
    constexpr int kWriters = 4;
    constexpr int kPerWriter = 900;
    // Rounds down to a whole hour and goes a day ahead, so 10:25 today gives 10:00 tomorrow.
    const int64_t t0 = tavrel::test::nowSeconds() / 3600 * 3600 + 24 * 3600;

    std::mutex mutex;
    std::set<std::string> acknowledged;
    std::atomic<int> count{0};
    std::vector<std::thread> writers;
    const std::string users[kWriters] = {"owner", "scheduler", "owner", "scheduler"};
    for (int w = 0; w < kWriters; ++w) {
        // The login happens on this thread, before the writer starts; the thread then takes
        // ownership of the client.
        GuideClient* client = new GuideClient(server.epg(), server.login(users[w]));
        writers.emplace_back([&, w, client] {
            std::unique_ptr<GuideClient> own(client);
            for (int i = 0; i < kPerWriter; ++i) {
                // Gives every write its own ten-minute slot, so writers never overlap. Writer 1
                // starts at slot 900, 6.25 days after t0, and the last slot ends 25 days after it,
                // inside the 30 days read back below.
                const int64_t start = t0 + int64_t(w * kPerWriter + i) * 600;
                epg::Event e;
                if (!own->create(own->programme("dalisay", start, start + 600, "Crash " + std::to_string(w)), false, &e)
                         .ok())
                    return;  // the server is gone
                std::lock_guard lock(mutex);
                acknowledged.insert(e.id());
                ++count;
            }
        });
    }
    while (count < 150)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    server.kill9();
    // With the writers joined, the set can be read without the mutex.
    for (auto& t : writers)
        t.join();
    QVERIFY(acknowledged.size() >= 150);
    // Fewer than all 3600 writes shows that the kill interrupted the writers instead of coming
    // after them.
    QVERIFY(acknowledged.size() < size_t(kWriters * kPerWriter));

    QVERIFY(server.start());
    GuideClient reader(server.epg(), server.login("viewer"));
    epg::GetScheduleResponse sched;
    QVERIFY(reader.schedule("dalisay", t0, t0 + 30 * 24 * 3600, &sched).ok());
    std::set<std::string> stored;
    for (const auto& e : sched.events())
        stored.insert(e.id());
    // Checked in one direction only: the server may have stored a write whose reply was lost in
    // the kill.
    for (const auto& id : acknowledged)
        QVERIFY2(stored.count(id), id.c_str());
    qInfo("kill -9 during %d concurrent writers: %zu writes acknowledged, all found after the restart", kWriters,
          acknowledged.size());
    server.stop();

    // Each write is whole: the database checks out, and every stored programme has its audit entry.
    tavrel::server::SqliteDb db((server.dataDir() + "/tavrel-epg.sqlite").toStdString());
    {
        auto st = db.prepare("PRAGMA integrity_check");
        QVERIFY(st.step());
        QCOMPARE(st.text(0), std::string("ok"));
    }
    {
        auto st = db.prepare("PRAGMA foreign_key_check");
        QVERIFY(!st.step());
    }
    auto st = db.prepare("SELECT count(*) FROM events e WHERE e.channel_id = 'dalisay' AND NOT EXISTS "
                         "(SELECT 1 FROM audit a WHERE a.object_id = e.id AND a.action = 'event.create')");
    QVERIFY(st.step());
    QCOMPARE(st.int64(0), int64_t(0));
    // The reverse of the query above: no audit entry may be left without its programme. The title
    // filter keeps to the programmes written here.
    auto audits =
        db.prepare("SELECT count(*) FROM audit a WHERE a.action = 'event.create' AND a.detail LIKE '%Crash %' "
                   "AND NOT EXISTS (SELECT 1 FROM events e WHERE e.id = a.object_id)");
    QVERIFY(audits.step());
    QCOMPARE(audits.int64(0), int64_t(0));
}

QTEST_GUILESS_MAIN(TestServerCrash)
#include "test_server_crash.moc"
