// The SQLite storage under faults: nested writes and reads inside a write, announcements
// after the commit, records that cannot be read, and text that could not be read back.
#include <QTemporaryDir>
#include <QTest>

#include "service_error.h"
#include "storage/sqlite_db.h"
#include "storage/sqlite_storage.h"

namespace epg = veltrum::epg::v1;
using namespace tavrel::server;

namespace {
// Gives each event one hour. The tests space their starts 4000 seconds apart (1000, 5000, 9000 and
// so on), so no two overlap: the first ends at 4600.
epg::Event programme(const std::string& id, int64_t start, const std::string& title)
{
    epg::Event e;
    e.set_id(id);
    e.set_channel_id("c1");
    e.set_layer(epg::LAYER_OVERRIDE);
    e.mutable_start()->set_seconds(start);
    e.mutable_end()->set_seconds(start + 3600);
    (*e.mutable_title())["en"] = title;
    return e;
}
}  // namespace

// Qt Test calls init() before and cleanup() after each test function, so every test gets a fresh
// database holding just channel c1.
class TestSqliteStorage : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void nestedWritesJoinTheOuterTransaction();
    void announcementsFollowTheOuterCommit();
    void unreadableRecordsAreLeftOutOfLists();
    void textThatCannotBeReadBackIsRefused();

private:
    std::string path() const { return (m_dir->path() + "/db.sqlite").toStdString(); }
    size_t eventCount();

    // Declared before the storage so that, if cleanup() has not run, member destruction still
    // closes the database before its directory goes.
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<SqliteStorage> m_storage;
};

void TestSqliteStorage::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    m_storage = std::make_unique<SqliteStorage>(path(), 1);
    m_storage->write([](Transaction& tx) {
        ChannelRecord c;
        c.id = "c1";
        c.name = "One";
        tx.putChannel(c);
    });
}

void TestSqliteStorage::cleanup()
{
    // The storage goes first, since it holds a file open inside the directory that the next line
    // deletes.
    m_storage.reset();
    m_dir.reset();
}

size_t TestSqliteStorage::eventCount()
{
    size_t n = 0;
    // Counts through the public listing, in a read of its own, so it reports what a later reader
    // sees. The range reaches far past every start used here.
    m_storage->read([&](Transaction& tx) { n = tx.events("c1", 0, 4000000000).size(); });
    return n;
}

void TestSqliteStorage::nestedWritesJoinTheOuterTransaction()
{
    // The inner write fails and undoes only itself; a read inside the write sees the write.
    m_storage->write([&](Transaction& tx) {
        tx.insertEvent(programme("a", 1000, "A"));
        // The exception has to stop here: if it left the outer function, the outer write would
        // fail as well and "a" would be lost.
        try {
            m_storage->write([](Transaction& inner) {
                inner.insertEvent(programme("b", 5000, "B"));
                throw ServiceError(Code::Aborted, "changed by someone else");
            });
        } catch (const ServiceError&) {
        }
        // Shows that the failed inner write leaves the outer transaction usable.
        m_storage->write([](Transaction& inner) { inner.insertEvent(programme("c", 9000, "C")); });
        size_t seen = 0;
        m_storage->read([&](Transaction& r) { seen = r.events("c1", 0, 4000000000).size(); });
        // "a" and "c" are seen before the commit, while "b" went with its own write.
        QCOMPARE(seen, size_t(2));
    });
    QCOMPARE(eventCount(), size_t(2));

    // An outer write that fails takes its nested writes with it, and the writer goes on.
    QVERIFY_THROWS_EXCEPTION(ServiceError, m_storage->write([&](Transaction&) {
        // This nested write succeeds by itself; it is the throw after it that must undo "d", so
        // the count stays at 2.
        m_storage->write([](Transaction& inner) { inner.insertEvent(programme("d", 13000, "D")); });
        throw ServiceError(Code::Aborted, "no");
    }));
    QCOMPARE(eventCount(), size_t(2));
    // A transaction left open by the failure above would show up here.
    m_storage->write([](Transaction& tx) { tx.insertEvent(programme("e", 17000, "E")); });
    QCOMPARE(eventCount(), size_t(3));
}

void TestSqliteStorage::announcementsFollowTheOuterCommit()
{
    std::vector<std::string> said;
    m_storage->write(
        [&](Transaction&) {
            // The second argument runs once the write is committed. The inner write has returned
            // by the next line, yet its announcement is still held back.
            m_storage->write([](Transaction&) {}, [&] { said.push_back("inner"); });
            QVERIFY(said.empty());  // not before the outer commit
        },
        [&] { said.push_back("outer"); });
    // Announcements run in the order their writes finished, so the inner one comes first.
    QCOMPARE(said, (std::vector<std::string>{"inner", "outer"}));

    said.clear();
    QVERIFY_THROWS_EXCEPTION(ServiceError,
                             m_storage->write([](Transaction&) { throw ServiceError(Code::Aborted, "no"); },
                                              [&] { said.push_back("failed"); }));
    QVERIFY(said.empty());
}

void TestSqliteStorage::unreadableRecordsAreLeftOutOfLists()
{
    m_storage->write([](Transaction& tx) {
        tx.insertEvent(programme("good", 1000, "Good"));
        tx.insertEvent(programme("bad", 5000, "Bad"));
        AccountRecord a;
        a.username = "ana";
        a.passwordHash = "x";
        a.roles = {1};
        tx.putAccount(a);
    });
    {
        // A second connection beside the open storage, because the damage has to go in without
        // passing through the storage's own encoding.
        SqliteDb raw(path());
        // These bytes cannot be parsed as protobuf: in each one the top bit says that another byte
        // follows, and after the third nothing does.
        raw.run("UPDATE events SET data = ? WHERE id = 'bad'", Blob{"\xff\xff\xff"});
        // One role that reads as a number and one that does not. The account is expected to stay
        // with roles {1}, so only the bad entry is dropped, whereas a damaged event is left out
        // whole.
        raw.run("UPDATE accounts SET roles = '1,owner,' WHERE username = 'ana'");
    }
    std::vector<epg::Event> events;
    std::vector<AccountRecord> accounts;
    m_storage->read([&](Transaction& tx) {
        events = tx.events("c1", 0, 4000000000);
        accounts = tx.accounts();
    });
    QCOMPARE(events.size(), size_t(1));
    QCOMPARE(events[0].id(), std::string("good"));
    QCOMPARE(accounts.size(), size_t(1));
    QCOMPARE(accounts[0].roles, std::vector<int>{1});
}

void TestSqliteStorage::textThatCannotBeReadBackIsRefused()
{
    try {
        // The byte e9 is é in Latin-1; in UTF-8 it opens a three-byte sequence, so at the end of
        // the string it is invalid.
        m_storage->write([](Transaction& tx) { tx.insertEvent(programme("x", 1000, "Caf\xe9")); });
        QFAIL("stored text that is not UTF-8");
    } catch (const ServiceError& e) {
        QCOMPARE(e.code(), Code::FailedPrecondition);
    }
    // The refusal must also leave no row behind.
    QCOMPARE(eventCount(), size_t(0));
}

QTEST_GUILESS_MAIN(TestSqliteStorage)
#include "test_sqlite_storage.moc"
