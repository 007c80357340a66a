// Session use on a real SQLite database: the idle timeout counts from the last use even
// though use is written to the database only now and then.
#include <QTemporaryDir>
#include <QTest>

#include "auth/session_book.h"
#include "auth/token.h"
#include "service_error.h"
#include "storage/sqlite_storage.h"

using namespace tavrel::server;

namespace {
constexpr int64_t kStart = 1800000000;
constexpr int64_t kIdle = 300;
}  // namespace

class TestSessionBook : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void idleCountsFromTheLastUse();
    void storedUseIsWrittenSeldom();

private:
    bool valid(int64_t at);
    int64_t storedUse();

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<SqliteStorage> m_storage;
    std::unique_ptr<SessionBook> m_sessions;
    std::string m_token;
};

void TestSessionBook::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    m_storage = std::make_unique<SqliteStorage>((m_dir->path() + "/db.sqlite").toStdString(), 1);
    m_storage->write([](Transaction& tx) {
        AccountRecord a;
        a.username = "ana";
        a.passwordHash = "unused";
        a.roles = {1};
        tx.putAccount(a);
    });
    m_sessions = std::make_unique<SessionBook>(*m_storage, kIdle, 24 * 3600);
    m_token = m_sessions->open(SessionKind::Console, "ana", kStart);
}

void TestSessionBook::cleanup()
{
    m_sessions.reset();
    m_storage.reset();
    m_dir.reset();
}

bool TestSessionBook::valid(int64_t at)
{
    try {
        m_sessions->authorize("Bearer " + m_token, at);
        return true;
    } catch (const ServiceError& e) {
        if (e.code() != Code::Unauthenticated)
            throw;
        return false;
    }
}

int64_t TestSessionBook::storedUse()
{
    int64_t at = -1;
    m_storage->read([&](Transaction& tx) { at = tx.session(token::hash(m_token))->lastUsedAt; });
    return at;
}

void TestSessionBook::idleCountsFromTheLastUse()
{
    // Used every 20 s for ten minutes, far longer than the idle timeout: always valid, and
    // the watch streams' check agrees.
    for (int64_t t = kStart + 10; t <= kStart + 590; t += 20)
        QVERIFY2(valid(t), qPrintable(QString::number(t - kStart)));
    const int64_t last = kStart + 590;
    QVERIFY(storedUse() < last);
    QVERIFY(!m_sessions->whyInvalid(token::hash(m_token), last + kIdle));
    QVERIFY(m_sessions->whyInvalid(token::hash(m_token), last + kIdle + 1));
    QVERIFY(valid(last + kIdle));
    // Unused for longer than the idle timeout: ended.
    QVERIFY(!valid(last + 2 * kIdle + 1));
}

void TestSessionBook::storedUseIsWrittenSeldom()
{
    QVERIFY(valid(kStart + 10));
    QVERIFY(valid(kStart + 30));
    QCOMPARE(storedUse(), kStart);
    QVERIFY(valid(kStart + SessionBook::kStoreUseEvery));
    QCOMPARE(storedUse(), kStart + SessionBook::kStoreUseEvery);
    QVERIFY(valid(kStart + SessionBook::kStoreUseEvery + 5));
    QCOMPARE(storedUse(), kStart + SessionBook::kStoreUseEvery);
    // At shutdown the last use is kept, so a restart does not end the session early.
    m_sessions->storeUses();
    QCOMPARE(storedUse(), kStart + SessionBook::kStoreUseEvery + 5);
}

QTEST_GUILESS_MAIN(TestSessionBook)
#include "test_session_book.moc"
