/*
 * Keeps import batches as serialised protobuf blobs and records which maker each event came from.
 * The two classes share a caller's connection and open no transaction, so their writes stand or
 * fall with the caller's. made_events hangs on the events table: deleting an event removes its row
 * when foreign keys are enforced.
 */
#include "storage/sqlite_import_tables.h"

#include "storage/sqlite_db.h"

namespace epg = veltrum::epg::v1;

namespace tavrel::server {

const char* const kImportTablesSchema = R"sql(
CREATE TABLE IF NOT EXISTS import_batches (
  id TEXT PRIMARY KEY, created_at INTEGER NOT NULL, data BLOB NOT NULL);
CREATE INDEX IF NOT EXISTS import_batches_created ON import_batches (created_at);
CREATE TABLE IF NOT EXISTS made_events (
  event_id TEXT PRIMARY KEY REFERENCES events (id) ON DELETE CASCADE, maker TEXT NOT NULL);
CREATE INDEX IF NOT EXISTS made_events_maker ON made_events (maker);
)sql";

namespace {

epg::ImportBatch readBatch(const SqliteStatement& st)
{
    epg::ImportBatch b;
    const auto bytes = st.blobView(0);
    if (!b.ParseFromArray(bytes.data(), int(bytes.size())))
        throw SqliteError("a stored import batch cannot be read");
    return b;
}

}  // namespace

void SqliteBatchTable::putBatch(const epg::ImportBatch& b)
{
    // On a repeated id only the blob changes; the created_at column keeps its first value, so the
    // batch keeps its place in batches().
    m_db.run("INSERT INTO import_batches (id, created_at, data) VALUES (?, ?, ?) "
             "ON CONFLICT (id) DO UPDATE SET data = excluded.data",
             b.id(), int64_t(b.created_at().seconds()), Blob{b.SerializeAsString()});
}

std::optional<epg::ImportBatch> SqliteBatchTable::batch(const std::string& id)
{
    return m_db.row("SELECT data FROM import_batches WHERE id = ?", readBatch, id);
}

std::vector<epg::ImportBatch> SqliteBatchTable::batches(int limit)
{
    // Times are whole seconds, so rowid puts the later of two batches from the same second first.
    return m_db.rows("SELECT data FROM import_batches ORDER BY created_at DESC, rowid DESC LIMIT ?", readBatch, limit);
}

void SqliteMadeEvents::noteMaker(const std::string& eventId, const std::string& maker)
{
    // An event has one maker: noting a second one breaks the primary key and throws.
    m_db.run("INSERT INTO made_events (event_id, maker) VALUES (?, ?)", eventId, maker);
}

std::vector<std::string> SqliteMadeEvents::madeBy(const std::string& maker, int64_t from)
{
    return m_db.rows(
        "SELECT m.event_id FROM made_events m JOIN events e ON e.id = m.event_id WHERE m.maker = ? AND e.start >= ?",
        [](const SqliteStatement& st) { return st.text(0); }, maker, from);
}

}  // namespace tavrel::server
