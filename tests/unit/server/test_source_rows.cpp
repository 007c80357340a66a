// Sources and proposals in SQLite: a database of the schema before them upgrades in place
// and keeps its data, sources keep the order they were added in, and proposal lists leave
// out accepted ones (and dismissed ones unless asked).
#include <QTemporaryDir>
#include <QTest>

#include "storage/sqlite_db.h"
#include "storage/sqlite_storage.h"

using namespace tavrel::server;
namespace epg = veltrum::epg::v1;

// Each test builds its own database file in a QTemporaryDir, so neither depends on rows left by
// the other or on the order they run in.
class TestSourceRows : public QObject {
    Q_OBJECT
private slots:
    void upgradesInPlace();
    void listsAndFilters();
};

void TestSourceRows::upgradesInPlace()
{
    // Declared before the storage objects below, so the directory outlives them and is removed
    // after they have closed the file.
    QTemporaryDir dir;
    const std::string path = (dir.path() + "/db.sqlite").toStdString();
    {
        // The braces end this storage before SqliteDb opens the same path, so the tables are not
        // dropped underneath an open storage.
        SqliteStorage storage(path);
        storage.write([](Transaction& tx) {
            ChannelRecord c;
            c.id = "kusina";
            c.name = "Kusina Channel";
            // Names a source that has no row of its own, so the check below shows that the upgrade
            // carries the value over without needing a match in the new table.
            c.primarySourceId = "src-old";
            tx.putChannel(c);
        });
    }
    // Back to the schema before sources and proposals had tables.
    {
        SqliteDb db(path);
        // The version goes back together with the tables: a file without them that still recorded
        // a newer schema would not look like an old database.
        db.exec("DROP TABLE sources; DROP TABLE proposals; UPDATE meta SET value = '1' WHERE key = 'schema_version'");
    }
    SqliteStorage storage(path);
    storage.write([](Transaction& tx) {
        epg::Source s;
        s.set_id("src-new");
        s.set_channel_id("kusina");
        s.set_url("https://guide.example/kusina.xml");
        tx.putSource(s);
    });
    storage.read([](Transaction& tx) {
        QCOMPARE(tx.channel("kusina")->primarySourceId, std::string("src-old"));
        QCOMPARE(tx.sources("kusina").size(), size_t(1));
        // A lower bound rather than an exact match, so the test still holds when the schema gains
        // further versions.
        QVERIFY(std::stoi(*tx.meta("schema_version")) >= 2);
    });
}

void TestSourceRows::listsAndFilters()
{
    QTemporaryDir dir;
    SqliteStorage storage((dir.path() + "/db.sqlite").toStdString());
    storage.write([](Transaction& tx) {
        for (const char* id : {"a", "b"}) {
            ChannelRecord c;
            c.id = id;
            c.name = id;
            tx.putChannel(c);
        }
        // The ids are out of alphabetical order on purpose: sorting by id would give src-a, src-m,
        // src-z, which the check below tells apart from the order of adding.
        for (const char* id : {"src-z", "src-a", "src-m"}) {
            epg::Source s;
            s.set_id(id);
            s.set_channel_id("a");
            s.set_version(1);
            tx.putSource(s);
        }
        epg::Source updated;
        updated.set_id("src-z");
        updated.set_channel_id("a");
        updated.set_version(2);
        // An update done as a delete and a fresh insert would move src-z from first to last.
        tx.putSource(updated);  // an update keeps the source's place

        auto proposal = [&](const char* id, int64_t at, bool dismissed, bool accepted) {
            epg::Proposal p;
            p.set_id(id);
            p.set_channel_id("b");
            p.mutable_created_at()->set_seconds(at);
            p.set_dismissed(dismissed);
            // Whether a proposal is accepted is stored beside the message, not as a field of it.
            tx.putProposal({p, accepted});
        };
        // Added oldest first while the lists below expect newest first, so returning rows in
        // insertion order would fail.
        proposal("p-old", 100, false, false);
        proposal("p-new", 200, false, false);
        proposal("p-dismissed", 300, true, false);
        // The newest of the four, so it would head both lists if the filter let it through.
        proposal("p-accepted", 400, false, true);
    });
    storage.read([](Transaction& tx) {
        std::vector<std::string> ids;
        for (const auto& s : tx.sources("a"))
            ids.push_back(s.id());
        QCOMPARE(ids, (std::vector<std::string>{"src-z", "src-a", "src-m"}));
        QCOMPARE(tx.source("src-z")->version(), int64_t(2));
        QVERIFY(tx.sources("b").empty());

        auto listed = [&](bool includeDismissed) {
            std::vector<std::string> out;
            for (const auto& r : tx.proposals("b", includeDismissed))
                out.push_back(r.proposal.id());
            return out;
        };
        QCOMPARE(listed(false), (std::vector<std::string>{"p-new", "p-old"}));
        QCOMPARE(listed(true), (std::vector<std::string>{"p-dismissed", "p-new", "p-old"}));
        // Being left out of the lists does not remove the record; a lookup by id still finds it.
        QVERIFY(tx.proposal("p-accepted")->accepted);
    });
}

QTEST_GUILESS_MAIN(TestSourceRows)
#include "test_source_rows.moc"
