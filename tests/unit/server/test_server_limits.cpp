// Bounds that keep strangers from growing the server: the failed sign-in table, the
// worker queue and the change streams of one session.
#include <QTemporaryDir>
#include <QTest>

#include <condition_variable>
#include <memory>
#include <mutex>

#include "auth/rate_limiter.h"
#include "auth/session_book.h"
#include "rpc/thread_pool.h"
#include "storage/sqlite_storage.h"
#include "watch/change_hub.h"

using namespace tavrel::server;

class TestServerLimits : public QObject {
    Q_OBJECT
private slots:
    void failedSignInsKeepATableOfBoundedSize();
    void fullWorkQueueRefusesWork();
    void streamCapEndsTheFirstOpened();
};

void TestServerLimits::failedSignInsKeepATableOfBoundedSize()
{
    RateLimiter limiter(3, 60, 100);
    for (int i = 0; i < 3; ++i)
        limiter.fail("victim", 1000);
    QVERIFY(limiter.blocked("victim", 1001));

    // Thousands of new names within the window: the table stays at its bound, and the
    // entries that go are the ones whose last failure is oldest.
    for (int i = 0; i < 5000; ++i)
        limiter.fail("name-" + std::to_string(i), 1002 + i / 1000);
    QCOMPARE(limiter.size(), size_t(100));
    QVERIFY(!limiter.blocked("victim", 1010));
    QVERIFY(!limiter.blocked("name-0", 1010));

    // Expired entries make room before any live one goes.
    limiter.fail("late-1", 2000);
    for (int i = 0; i < 3; ++i)
        limiter.fail("late-2", 2000);
    QCOMPARE(limiter.size(), size_t(2));
    QVERIFY(limiter.blocked("late-2", 2001));
    QVERIFY(!limiter.blocked("late-2", 2060));
}

void TestServerLimits::fullWorkQueueRefusesWork()
{
    std::mutex mutex;
    std::condition_variable cv;
    bool started = false;
    bool release = false;
    int ran = 0;
    auto task = [&] {
        std::unique_lock lock(mutex);
        started = true;
        cv.notify_all();
        cv.wait(lock, [&] { return release; });
        ++ran;
    };
    auto pool = std::make_unique<ThreadPool>(1, 2);
    QVERIFY(pool->post(task));
    {
        std::unique_lock lock(mutex);
        cv.wait(lock, [&] { return started; });  // the one thread is busy
    }
    QVERIFY(pool->post(task));
    QVERIFY(pool->post(task));
    QVERIFY(!pool->post(task));  // two wait already
    {
        std::lock_guard lock(mutex);
        release = true;
    }
    cv.notify_all();
    pool.reset();  // runs what it took, then joins
    QCOMPARE(ran, 3);
}

void TestServerLimits::streamCapEndsTheFirstOpened()
{
    struct Stream : Subscriber {
        Stream(const std::string& token, uint64_t openOrder)
        {
            m_tokenHash = token;
            m_openOrder = openOrder;
        }
        void deliver(std::shared_ptr<const ChangeBatch>) override {}
        void end(int, const std::string&) override {}
    };
    QTemporaryDir dir;
    SqliteStorage storage((dir.path() + "/db.sqlite").toStdString(), 1);
    SessionBook sessions(storage, 1800, 43200);
    ChangeHub hub(sessions, 15, 10, 2);
    const auto first = std::make_shared<Stream>("a", 1);
    // Streams join once their session is checked, so the second opened may join first.
    QVERIFY(!hub.add(std::make_shared<Stream>("a", 2)));
    QVERIFY(!hub.add(first));
    QVERIFY(!hub.add(std::make_shared<Stream>("b", 3)));  // another session's count is its own
    QCOMPARE(hub.add(std::make_shared<Stream>("a", 4)), std::shared_ptr<Subscriber>(first));
    QCOMPARE(hub.size(), size_t(3));
}

QTEST_GUILESS_MAIN(TestServerLimits)
#include "test_server_limits.moc"
