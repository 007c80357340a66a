/*
 * Stores feed sources and proposals in SQLite, each as a serialised protobuf message beside copies
 * of the fields that queries filter or sort by. Writes fill the columns and the blob from the same
 * message in one statement, and reads rebuild the message from the blob. A proposal's accepted
 * mark is held in its column, outside the message.
 */
#include "storage/source_rows.h"

#include "storage/sqlite_db.h"

namespace epg = veltrum::epg::v1;

namespace tavrel::server {

// Sources keep the order they were added in (their rowid); a proposal keeps its record
// after it is accepted, marked so that lists leave it out.
const char* const kSourceTablesSql = R"sql(
CREATE TABLE IF NOT EXISTS sources (
  id TEXT PRIMARY KEY, channel_id TEXT NOT NULL REFERENCES channels (id), data BLOB NOT NULL);
CREATE INDEX IF NOT EXISTS sources_channel ON sources (channel_id);
CREATE TABLE IF NOT EXISTS proposals (
  id TEXT PRIMARY KEY, channel_id TEXT NOT NULL REFERENCES channels (id), created_at INTEGER NOT NULL,
  dismissed INTEGER NOT NULL, accepted INTEGER NOT NULL, data BLOB NOT NULL);
CREATE INDEX IF NOT EXISTS proposals_channel ON proposals (channel_id, created_at);
)sql";

namespace {

// Bytes that do not parse raise SqliteError, so a caller does not receive a partly filled message.
template <class Message>
Message decoded(const SqliteStatement& st, int column)
{
    Message m;
    const auto bytes = st.blobView(column);
    if (!m.ParseFromArray(bytes.data(), int(bytes.size())))
        throw SqliteError("a stored record cannot be read");
    return m;
}

std::string encoded(const google::protobuf::Message& m)
{
    std::string out;
    m.SerializeToString(&out);
    return out;
}

// Expects the blob as the first selected column, so queries using this reader must select `data`
// first.
epg::Source readSource(const SqliteStatement& st)
{
    return decoded<epg::Source>(st, 0);
}

// Column 0 is the blob and column 1 the accepted mark; the SELECT lists below must keep that
// order.
ProposalRecord readProposal(const SqliteStatement& st)
{
    return ProposalRecord{decoded<epg::Proposal>(st, 0), st.int64(1) != 0};
}

}  // namespace

namespace source_rows {

// The channel is bound twice: an empty one makes the first test true for each row and so lists the
// sources of all channels.
std::vector<epg::Source> sources(SqliteDb& db, const std::string& channelId)
{
    return db.rows("SELECT data FROM sources WHERE (? = '' OR channel_id = ?) ORDER BY rowid", readSource, channelId,
                   channelId);
}

std::optional<epg::Source> source(SqliteDb& db, const std::string& id)
{
    return db.row("SELECT data FROM sources WHERE id = ?", readSource, id);
}

void putSource(SqliteDb& db, const epg::Source& s)
{
    // Updating on conflict keeps the row and its rowid, so an edited source holds its place in the
    // list. INSERT OR REPLACE would delete the row and add it again under a new rowid.
    db.run("INSERT INTO sources (id, channel_id, data) VALUES (?, ?, ?) ON CONFLICT (id) DO UPDATE SET "
           "channel_id = excluded.channel_id, data = excluded.data",
           s.id(), s.channel_id(), Blob{encoded(s)});
}

// Newest first, with the id settling ties. `includeDismissed` lifts only the dismissed test;
// accepted proposals stay out either way.
std::vector<ProposalRecord> proposals(SqliteDb& db, const std::string& channelId, bool includeDismissed)
{
    return db.rows("SELECT data, accepted FROM proposals WHERE (? = '' OR channel_id = ?) AND accepted = 0 "
                   "AND (? OR dismissed = 0) ORDER BY created_at DESC, id",
                   readProposal, channelId, channelId, includeDismissed);
}

// Unlike the list, this also finds accepted and dismissed proposals.
std::optional<ProposalRecord> proposal(SqliteDb& db, const std::string& id)
{
    return db.row("SELECT data, accepted FROM proposals WHERE id = ?", readProposal, id);
}

void putProposal(SqliteDb& db, const ProposalRecord& r)
{
    const epg::Proposal& p = r.proposal;
    // Dismissal is written both to the column and inside the blob, so changing it means storing
    // the whole record again through here.
    db.run("INSERT INTO proposals (id, channel_id, created_at, dismissed, accepted, data) VALUES (?, ?, ?, ?, ?, ?) "
           "ON CONFLICT (id) DO UPDATE SET channel_id = excluded.channel_id, created_at = excluded.created_at, "
           "dismissed = excluded.dismissed, accepted = excluded.accepted, data = excluded.data",
           p.id(), p.channel_id(), int64_t(p.created_at().seconds()), p.dismissed(), r.accepted, Blob{encoded(p)});
}

}  // namespace source_rows

}  // namespace tavrel::server
