/*
 * Stores catalogue feeds and scout runs as serialised protobuf blobs, with the fields SQL sorts or
 * filters by copied into columns. Writes fill columns and blob from the same message; reads parse
 * the blob alone, through readData. No transaction is opened here, so each call belongs to
 * whatever the caller has open.
 */
#include "storage/sqlite_scout_table.h"

#include "storage/sqlite_db.h"

namespace epg = veltrum::epg::v1;

namespace tavrel::server {

const char* const kScoutTableSchema = R"sql(
CREATE TABLE IF NOT EXISTS catalog_feeds (
  id TEXT PRIMARY KEY, rank INTEGER NOT NULL, url TEXT NOT NULL, data BLOB NOT NULL);
CREATE TABLE IF NOT EXISTS scout_runs (
  id TEXT PRIMARY KEY, started_at INTEGER NOT NULL, state INTEGER NOT NULL, data BLOB NOT NULL);
CREATE INDEX IF NOT EXISTS scout_runs_started ON scout_runs (started_at);
)sql";

namespace {

template <class Message>
Message readData(const SqliteStatement& st)
{
    Message m;
    // The view lasts only until the next step, but parsing copies what the message needs.
    const auto bytes = st.blobView(0);
    if (!m.ParseFromArray(bytes.data(), int(bytes.size())))
        throw SqliteError("a stored scout record cannot be read");
    return m;
}

}  // namespace

std::vector<epg::CatalogFeed> SqliteScoutTable::catalog()
{
    // Feeds of equal rank are ordered by url and then id, so the list order is fully determined.
    return m_db.rows("SELECT data FROM catalog_feeds ORDER BY rank, url, id", readData<epg::CatalogFeed>);
}

std::optional<epg::CatalogFeed> SqliteScoutTable::catalogFeed(const std::string& id)
{
    return m_db.row("SELECT data FROM catalog_feeds WHERE id = ?", readData<epg::CatalogFeed>, id);
}

void SqliteScoutTable::putCatalogFeed(const epg::CatalogFeed& f)
{
    m_db.run("INSERT INTO catalog_feeds (id, rank, url, data) VALUES (?, ?, ?, ?) ON CONFLICT (id) DO UPDATE SET "
             "rank = excluded.rank, url = excluded.url, data = excluded.data",
             f.id(), f.rank(), f.url(), Blob{f.SerializeAsString()});
}

void SqliteScoutTable::deleteCatalogFeed(const std::string& id)
{
    m_db.run("DELETE FROM catalog_feeds WHERE id = ?", id);
}

std::vector<epg::ScoutRun> SqliteScoutTable::runs(int limit, int state)
{
    // State 0 lifts the filter: runs(20, 0) gives the 20 newest runs of whatever state. Runs
    // started in the same second fall back to rowid, later insert first.
    return m_db.rows("SELECT data FROM scout_runs WHERE ? = 0 OR state = ? ORDER BY started_at DESC, rowid DESC "
                     "LIMIT ?",
                     readData<epg::ScoutRun>, state, state, limit);
}

std::optional<epg::ScoutRun> SqliteScoutTable::run(const std::string& id)
{
    return m_db.row("SELECT data FROM scout_runs WHERE id = ?", readData<epg::ScoutRun>, id);
}

void SqliteScoutTable::putRun(const epg::ScoutRun& r)
{
    // An update leaves the started_at column alone, so a run keeps its place in runs() as its
    // state changes.
    m_db.run("INSERT INTO scout_runs (id, started_at, state, data) VALUES (?, ?, ?, ?) ON CONFLICT (id) DO UPDATE SET "
             "state = excluded.state, data = excluded.data",
             r.id(), int64_t(r.started_at().seconds()), int(r.state()), Blob{r.SerializeAsString()});
}

}  // namespace tavrel::server
