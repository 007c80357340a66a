/*
 * Stores patterns as serialised protobuf blobs, with the channel copied into a column so SQL can
 * filter on it. Reads parse the blob through readPattern, which throws on bytes protobuf rejects,
 * so one such row fails a whole list. Transactions are the caller's business.
 */
#include "storage/sqlite_pattern_table.h"

#include "storage/sqlite_db.h"

namespace epg = veltrum::epg::v1;

namespace tavrel::server {

const char* const kPatternTableSchema = R"sql(
CREATE TABLE IF NOT EXISTS patterns (
  id TEXT PRIMARY KEY, channel_id TEXT NOT NULL REFERENCES channels (id), data BLOB NOT NULL);
CREATE INDEX IF NOT EXISTS patterns_channel ON patterns (channel_id);
)sql";

namespace {

epg::Pattern readPattern(const SqliteStatement& st)
{
    epg::Pattern p;
    const auto bytes = st.blobView(0);
    if (!p.ParseFromArray(bytes.data(), int(bytes.size())))
        throw SqliteError("a stored pattern cannot be read");
    return p;
}

}  // namespace

std::vector<epg::Pattern> SqlitePatternTable::patterns(const std::string& channelId)
{
    // The id is bound twice, once per placeholder; an empty one lifts the filter.
    return m_db.rows("SELECT data FROM patterns WHERE ? = '' OR channel_id = ? ORDER BY rowid", readPattern, channelId,
                     channelId);
}

std::optional<epg::Pattern> SqlitePatternTable::pattern(const std::string& id)
{
    return m_db.row("SELECT data FROM patterns WHERE id = ?", readPattern, id);
}

void SqlitePatternTable::putPattern(const epg::Pattern& p)
{
    // Updating in place keeps the rowid, and with it the pattern's position in patterns().
    m_db.run("INSERT INTO patterns (id, channel_id, data) VALUES (?, ?, ?) "
             "ON CONFLICT (id) DO UPDATE SET channel_id = excluded.channel_id, data = excluded.data",
             p.id(), p.channel_id(), Blob{p.SerializeAsString()});
}

void SqlitePatternTable::deletePattern(const std::string& id)
{
    m_db.run("DELETE FROM patterns WHERE id = ?", id);
}

}  // namespace tavrel::server
