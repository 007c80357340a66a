/*
 * Gives callers transactions over one SQLite file, with a single writing connection and a pool of
 * reading ones. read() and write() pick a connection, open a transaction and pass the caller's
 * work a SqliteTransaction, whose methods turn records into rows and back. A thread-local pointer
 * marks the write a thread has open, so that calls made inside it join it instead of starting
 * their own. Opening the storage upgrades the schema before the first reader connects. Callbacks
 * given to write() run after the commit, still in the order of the writes.
 */
#include "storage/sqlite_storage.h"

#include <charconv>
#include <mutex>
#include <set>
#include <sstream>
#include <utility>

#include "log.h"
#include "service_error.h"
#include "storage/source_rows.h"
#include "storage/sqlite_db.h"
#include "storage/sqlite_import_tables.h"
#include "storage/sqlite_pattern_table.h"
#include "storage/sqlite_scout_table.h"

namespace epg = veltrum::epg::v1;

namespace tavrel::server {

namespace {

// Revision and audit ids start above 2^32 so every client handles them as 64-bit.
constexpr int64_t kFirstLargeId = (int64_t(1) << 32) + 1;

// The version 1 tables. IF NOT EXISTS lets migrate() run this on each start. Events and revisions
// keep the full message in data, while the other columns repeat the fields that queries filter or
// sort by, so a write has to set both. The name "end" is quoted because END is an SQL keyword. The
// events_length index exists for longestEvent().
constexpr const char* kSchema = R"sql(
CREATE TABLE IF NOT EXISTS meta (key TEXT PRIMARY KEY, value TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS accounts (
  username TEXT PRIMARY KEY, password_hash TEXT NOT NULL, roles TEXT NOT NULL,
  totp_secret TEXT NOT NULL, disabled INTEGER NOT NULL, created_at INTEGER NOT NULL,
  last_login_at INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS persons (
  username TEXT PRIMARY KEY, id TEXT NOT NULL UNIQUE, display_name TEXT NOT NULL,
  password_hash TEXT NOT NULL, second_factor_secret TEXT NOT NULL,
  must_change_password INTEGER NOT NULL, needs_enrolment INTEGER NOT NULL, state INTEGER NOT NULL,
  roles TEXT NOT NULL, created_at INTEGER NOT NULL, last_sign_in_at INTEGER NOT NULL,
  version INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS sessions (
  token_hash BLOB PRIMARY KEY, kind INTEGER NOT NULL, username TEXT NOT NULL,
  created_at INTEGER NOT NULL, last_used_at INTEGER NOT NULL, expires_at INTEGER NOT NULL,
  revoked INTEGER NOT NULL);
CREATE INDEX IF NOT EXISTS sessions_user ON sessions (kind, username);
CREATE TABLE IF NOT EXISTS channels (
  id TEXT PRIMARY KEY, name TEXT NOT NULL, mode INTEGER NOT NULL, source_state INTEGER NOT NULL,
  primary_source_id TEXT NOT NULL, last_fetch_at INTEGER NOT NULL, last_success_at INTEGER NOT NULL,
  last_error TEXT NOT NULL, consecutive_failures INTEGER NOT NULL, last_published_at INTEGER NOT NULL,
  job_state TEXT NOT NULL, version INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS events (
  id TEXT PRIMARY KEY, channel_id TEXT NOT NULL REFERENCES channels (id),
  layer INTEGER NOT NULL, start INTEGER NOT NULL, "end" INTEGER NOT NULL,
  conflict INTEGER NOT NULL, data BLOB NOT NULL);
CREATE INDEX IF NOT EXISTS events_channel_start ON events (channel_id, start);
CREATE INDEX IF NOT EXISTS events_end ON events ("end");
CREATE INDEX IF NOT EXISTS events_conflict ON events (conflict) WHERE conflict = 1;
CREATE INDEX IF NOT EXISTS events_length ON events ("end" - start);
CREATE TABLE IF NOT EXISTS revisions (
  id INTEGER PRIMARY KEY, channel_id TEXT NOT NULL REFERENCES channels (id),
  status INTEGER NOT NULL, data BLOB NOT NULL, diff BLOB NOT NULL);
CREATE INDEX IF NOT EXISTS revisions_channel ON revisions (channel_id, id);
CREATE INDEX IF NOT EXISTS revisions_status ON revisions (status, id);
CREATE TABLE IF NOT EXISTS audit (
  id INTEGER PRIMARY KEY, time INTEGER NOT NULL, user TEXT NOT NULL, action TEXT NOT NULL,
  object_type TEXT NOT NULL, object_id TEXT NOT NULL, detail TEXT NOT NULL);
CREATE INDEX IF NOT EXISTS audit_user ON audit (user, id);
CREATE INDEX IF NOT EXISTS audit_object ON audit (object_type, object_id, id);
)sql";

// Packs role numbers into one text column: {1, 3} becomes "1,3" and no roles become an empty
// string. splitRoles() reverses it.
std::string joinRoles(const std::vector<int>& roles)
{
    std::string out;
    for (int r : roles) {
        if (!out.empty())
            out += ',';
        out += std::to_string(r);
    }
    return out;
}

// A role that is not a number grants nothing; it does not make the user unreadable.
std::vector<int> splitRoles(const std::string& text)
{
    std::vector<int> roles;
    std::stringstream in(text);
    std::string part;
    while (std::getline(in, part, ',')) {
        int role = 0;
        const auto [end, ec] = std::from_chars(part.data(), part.data() + part.size(), role);
        // The whole part must be a number: "3x" parses as 3 but stops at the x, so it is dropped,
        // as are an empty part and a number too large for int.
        if (ec == std::errc() && end == part.data() + part.size())
            roles.push_back(role);
    }
    return roles;
}

// Serialises a message for a blob column. A refusal is thrown before the statement runs, and the
// exception then undoes the surrounding transaction.
template <class Message>
std::string encode(const Message& m)
{
    std::string out;
    m.SerializeToString(&out);
    // Protobuf writes text that is not UTF-8 but will not read it back, and a record that
    // cannot be read would break every list it is in: refuse it here.
    if (Message check; !check.ParseFromString(out))
        throw ServiceError(Code::FailedPrecondition, "Some of this text is not valid UTF-8, so it cannot be stored.");
    return out;
}

// A stored record that cannot be read is reported once and left out of lists.
void reportBadRecord(const std::string& table, const std::string& id)
{
    // Shared by all threads and storages for the life of the process; readers on several threads
    // can get here at once, hence the mutex.
    static std::mutex mutex;
    static std::set<std::string> reported;
    std::lock_guard lock(mutex);
    if (reported.insert(table + " " + id).second)
        logLine("the stored " + table + " record " + id + " cannot be read; it is left out");
}

// The strict way to read a record: lookups of a single record throw here, where readable() would
// skip the row.
template <class Message>
Message decode(std::string_view bytes)
{
    Message m;
    if (!m.ParseFromArray(bytes.data(), int(bytes.size())))
        throw SqliteError("a stored record cannot be read");
    return m;
}

// Rolls back; false when the connection is still inside its transaction afterwards.
bool rollBack(SqliteDb& db)
{
    try {
        db.exec("ROLLBACK");
    } catch (const std::exception& e) {
        // SQLite rolls back by itself after some failures, and then ROLLBACK has nothing to do.
        if (db.inTransaction())
            logLine(std::string("cannot roll back: ") + e.what());
    }
    // SQLite's own transaction state decides, not whether ROLLBACK threw, because a ROLLBACK with
    // nothing left to undo also reports an error.
    return !db.inTransaction();
}

// The records as seen through one open transaction. It neither begins nor commits; SqliteStorage
// does that around it. The table objects it hands out use the same connection, so their writes
// commit or roll back together with the rest.
class SqliteTransaction : public Transaction {
public:
    explicit SqliteTransaction(SqliteDb& db)
        : m_db(db)
        , m_batches(db)
        , m_madeEvents(db)
        , m_patterns(db)
        , m_scout(db)
    {
    }

    BatchTable& batches() override { return m_batches; }
    MadeEvents& madeEvents() override { return m_madeEvents; }
    PatternTable& patterns() override { return m_patterns; }
    ScoutTable& scout() override { return m_scout; }

    std::optional<AccountRecord> account(const std::string& username) override
    {
        return m_db.row(accountSelect() + " WHERE username = ?", readAccount, username);
    }

    std::vector<AccountRecord> accounts() override
    {
        return m_db.rows(accountSelect() + " ORDER BY username", readAccount);
    }

    void putAccount(const AccountRecord& a) override
    {
        // An existing account keeps its created_at; the other columns take the new values.
        m_db.run("INSERT INTO accounts (username, password_hash, roles, totp_secret, disabled, created_at, "
                 "last_login_at) VALUES (?, ?, ?, ?, ?, ?, ?) ON CONFLICT (username) DO UPDATE SET "
                 "password_hash = excluded.password_hash, roles = excluded.roles, "
                 "totp_secret = excluded.totp_secret, disabled = excluded.disabled, "
                 "last_login_at = excluded.last_login_at",
                 a.username, a.passwordHash, joinRoles(a.roles), a.totpSecret, a.disabled, a.createdAt, a.lastLoginAt);
    }

    std::optional<PersonRecord> person(const std::string& username) override
    {
        return m_db.row(personSelect() + " WHERE username = ?", readPerson, username);
    }

    std::vector<PersonRecord> persons() override
    {
        return m_db.rows(personSelect() + " ORDER BY username", readPerson);
    }

    void putPerson(const PersonRecord& p) override
    {
        // An existing person keeps id and created_at. The conflict clause covers username only, so
        // an id already used by another username throws.
        m_db.run("INSERT INTO persons (username, id, display_name, password_hash, second_factor_secret, "
                 "must_change_password, needs_enrolment, state, roles, created_at, last_sign_in_at, version) "
                 "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?) ON CONFLICT (username) DO UPDATE SET "
                 "display_name = excluded.display_name, password_hash = excluded.password_hash, "
                 "second_factor_secret = excluded.second_factor_secret, "
                 "must_change_password = excluded.must_change_password, "
                 "needs_enrolment = excluded.needs_enrolment, state = excluded.state, roles = excluded.roles, "
                 "last_sign_in_at = excluded.last_sign_in_at, version = excluded.version",
                 p.username, p.id, p.displayName, p.passwordHash, p.secondFactorSecret, p.mustChangePassword,
                 p.needsEnrolment, p.state, joinRoles(p.roles), p.createdAt, p.lastSignInAt, p.version);
    }

    std::optional<SessionRecord> session(const std::string& tokenHash) override
    {
        return m_db.row(
            "SELECT kind, username, created_at, last_used_at, expires_at, revoked FROM sessions WHERE token_hash = ?",
            [&](const SqliteStatement& st) {
                SessionRecord s;
                // The hash is not selected, since the row was found by it; the caller's copy is
                // used.
                s.tokenHash = tokenHash;
                // The reverse of kindCode(): 1 is Identity and any other number reads as Console.
                s.kind = st.int64(0) == 1 ? SessionKind::Identity : SessionKind::Console;
                s.username = st.text(1);
                s.createdAt = st.int64(2);
                s.lastUsedAt = st.int64(3);
                s.expiresAt = st.int64(4);
                s.revoked = st.int64(5) != 0;
                return s;
            },
            Blob{tokenHash});
    }

    void putSession(const SessionRecord& s) override
    {
        // There is no conflict clause, so a token hash that is already stored throws instead of
        // taking over the existing session.
        m_db.run("INSERT INTO sessions (token_hash, kind, username, created_at, last_used_at, expires_at, revoked) "
                 "VALUES (?, ?, ?, ?, ?, ?, ?)",
                 Blob{s.tokenHash}, kindCode(s.kind), s.username, s.createdAt, s.lastUsedAt, s.expiresAt, s.revoked);
    }

    void touchSession(const std::string& tokenHash, int64_t at) override
    {
        // The time only moves forward: with 100 stored, a late call with 90 leaves 100.
        m_db.run("UPDATE sessions SET last_used_at = max(last_used_at, ?) WHERE token_hash = ?", at, Blob{tokenHash});
    }

    void revokeSession(const std::string& tokenHash) override
    {
        m_db.run("UPDATE sessions SET revoked = 1 WHERE token_hash = ?", Blob{tokenHash});
    }

    int revokeSessionsOf(SessionKind kind, const std::string& username, const std::string& keep) override
    {
        // The test on revoked = 0 keeps sessions that were revoked earlier out of the count. The
        // session whose hash equals keep is spared; with an empty keep no stored non-empty hash
        // is.
        m_db.run("UPDATE sessions SET revoked = 1 WHERE kind = ? AND username = ? AND revoked = 0 AND token_hash != ?",
                 kindCode(kind), username, Blob{keep});
        // The count belongs to the latest finished change on this connection, so it is read before
        // any other statement runs.
        return int(m_db.changes());
    }

    int deleteEndedSessions(int64_t now, int64_t usedBefore) override
    {
        // The two limits differ at the edge: with both arguments 100, a session expiring at 100 is
        // deleted, while one last used at 100 stays.
        m_db.run("DELETE FROM sessions WHERE revoked = 1 OR expires_at <= ? OR last_used_at < ?", now, usedBefore);
        return int(m_db.changes());
    }

    std::vector<ChannelRecord> channels() override
    {
        // Names sort without regard to ASCII case, and the id settles equal names.
        return m_db.rows(channelSelect() + " ORDER BY name COLLATE NOCASE, id", readChannel);
    }

    std::optional<ChannelRecord> channel(const std::string& id) override
    {
        return m_db.row(channelSelect() + " WHERE id = ?", readChannel, id);
    }

    void putChannel(const ChannelRecord& c) override
    {
        // The version is stored as given and not compared with the stored one, so a check for
        // concurrent edits has to happen in the caller, inside the same write.
        m_db.run("INSERT INTO channels (id, name, mode, source_state, primary_source_id, last_fetch_at, "
                 "last_success_at, last_error, consecutive_failures, last_published_at, job_state, version) "
                 "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?) ON CONFLICT (id) DO UPDATE SET "
                 "name = excluded.name, mode = excluded.mode, source_state = excluded.source_state, "
                 "primary_source_id = excluded.primary_source_id, last_fetch_at = excluded.last_fetch_at, "
                 "last_success_at = excluded.last_success_at, last_error = excluded.last_error, "
                 "consecutive_failures = excluded.consecutive_failures, "
                 "last_published_at = excluded.last_published_at, job_state = excluded.job_state, "
                 "version = excluded.version",
                 c.id, c.name, c.mode, c.sourceState, c.primarySourceId, c.lastFetchAt, c.lastSuccessAt, c.lastError,
                 c.consecutiveFailures, c.lastPublishedAt, c.jobState, c.version);
    }

    std::map<std::string, int> pendingRevisionCounts() override
    {
        // A channel with no pending revision gives no row and is absent from the map; callers must
        // read absence as zero.
        return countsByChannel("SELECT channel_id, count(*) FROM revisions WHERE status = ? GROUP BY channel_id",
                               int(epg::REVISION_STATUS_PENDING));
    }

    std::map<std::string, int> conflictCounts() override
    {
        return countsByChannel("SELECT channel_id, count(*) FROM events WHERE conflict = 1 GROUP BY channel_id");
    }

    // Works from the columns alone, so an event whose blob cannot be parsed still yields its span.
    // Ranges that only touch do not match: an event ending exactly at from, or starting exactly at
    // to, is left out.
    std::vector<Span> spans(int64_t from, int64_t to) override
    {
        // Events last at most a day in practice; the start bound keeps the index useful.
        return m_db.rows(
            "SELECT channel_id, start, \"end\" FROM events WHERE start < ? AND \"end\" > ? ORDER BY channel_id, start",
            [](const SqliteStatement& st) {
                return Span{st.text(0), st.int64(1), st.int64(2)};
            },
            to, from);
    }

    std::vector<epg::Event> events(const std::string& channelId, int64_t from, int64_t to, int layer) override
    {
        // The longest stored event bounds how far back a start can lie and still overlap.
        const int64_t reach = longestEvent();
        // Example: with from 1000, to 2000 and reach 300, the index scan covers starts from 700 up
        // to but not including 2000. An event from 800 to 1100 passes the end test, one from 800
        // to 1000 does not. Layer 0 means all layers.
        return readable<epg::Event>("events",
                                    "SELECT data, id FROM events WHERE channel_id = ? AND start >= ? AND start < ? "
                                    "AND \"end\" > ? AND (? = 0 OR layer = ?) ORDER BY start",
                                    channelId, from - reach, to, from, layer, layer);
    }

    // The same time window as events(), but the stored bytes are returned unparsed. A record that
    // protobuf would reject is therefore included here, and decoding it is up to the caller.
    std::vector<EventRow> eventRows(const std::string& channelId, int64_t from, int64_t to) override
    {
        const int64_t reach = longestEvent();
        return m_db.rows(
            "SELECT id, layer, start, \"end\", data FROM events WHERE channel_id = ? AND start >= ? AND start < ? "
            "AND \"end\" > ? ORDER BY start",
            [](const SqliteStatement& st) {
                const auto data = st.blobView(4);
                // The bytes are copied into the row because the view ends with the next step.
                return EventRow{st.text(0), int(st.int64(1)), st.int64(2), st.int64(3), std::string(data)};
            },
            channelId, from - reach, to, from);
    }

    std::optional<epg::Event> event(const std::string& id) override
    {
        // Unlike events(), which skips and logs an unreadable record, this throws; nothing is
        // returned only when the id does not exist.
        return m_db.row("SELECT data FROM events WHERE id = ?", decodeColumn<epg::Event>, id);
    }

    void insertEvent(const epg::Event& e) override
    {
        // The columns are filled from the same message as the blob, which keeps queries and
        // content in step. A known id or an unknown channel violates a constraint and throws.
        m_db.run(
            "INSERT INTO events (id, channel_id, layer, start, \"end\", conflict, data) VALUES (?, ?, ?, ?, ?, ?, ?)",
            e.id(), e.channel_id(), int(e.layer()), int64_t(e.start().seconds()), int64_t(e.end().seconds()),
            e.conflict(), Blob{encode(e)});
    }

    void updateEvent(const epg::Event& e) override
    {
        // The channel_id column is not touched. An id that is not stored changes no row and raises
        // no error.
        m_db.run("UPDATE events SET layer = ?, start = ?, \"end\" = ?, conflict = ?, data = ? WHERE id = ?",
                 int(e.layer()), int64_t(e.start().seconds()), int64_t(e.end().seconds()), e.conflict(),
                 Blob{encode(e)}, e.id());
    }

    void deleteEvent(const std::string& id) override { m_db.run("DELETE FROM events WHERE id = ?", id); }

    int64_t insertRevision(const RevisionRecord& record) override
    {
        const int64_t id = nextId("revisions");
        // The id is set on a copy before encoding, so the stored message carries its own id while
        // the caller's record stays as it was. The caller learns the id from the return value.
        epg::Revision r = record.revision;
        r.set_id(id);
        m_db.run("INSERT INTO revisions (id, channel_id, status, data, diff) VALUES (?, ?, ?, ?, ?)", id,
                 r.channel_id(), int(r.status()), Blob{encode(r)}, Blob{encode(record.diff)});
        return id;
    }

    std::optional<RevisionRecord> revision(int64_t id) override
    {
        return m_db.row(
            "SELECT data, diff FROM revisions WHERE id = ?",
            [](const SqliteStatement& st) {
                return RevisionRecord{decode<epg::Revision>(st.blobView(0)), decode<epg::RevisionDiff>(st.blobView(1))};
            },
            id);
    }

    void updateRevision(const epg::Revision& r) override
    {
        // The diff column keeps what insertRevision() stored.
        m_db.run("UPDATE revisions SET status = ?, data = ? WHERE id = ?", int(r.status()), Blob{encode(r)},
                 int64_t(r.id()));
    }

    std::vector<epg::Revision> revisions(const RevisionFilter& f) override
    {
        // An empty channel or a status of 0 lifts that filter, which is why each is bound twice.
        // The limit applies before unreadable rows are dropped, so a limit of 10 with one bad
        // record among them gives 9.
        return readable<epg::Revision>("revisions",
                                       "SELECT data, id FROM revisions WHERE (? = '' OR channel_id = ?) "
                                       "AND (? = 0 OR status = ?) ORDER BY id DESC LIMIT ?",
                                       f.channelId, f.channelId, f.status, f.status, f.limit);
    }

    std::vector<epg::Source> sources(const std::string& channelId) override
    {
        return source_rows::sources(m_db, channelId);
    }
    std::optional<epg::Source> source(const std::string& id) override { return source_rows::source(m_db, id); }
    void putSource(const epg::Source& s) override { source_rows::putSource(m_db, s); }
    std::vector<ProposalRecord> proposals(const std::string& channelId, bool includeDismissed) override
    {
        return source_rows::proposals(m_db, channelId, includeDismissed);
    }
    std::optional<ProposalRecord> proposal(const std::string& id) override { return source_rows::proposal(m_db, id); }
    void putProposal(const ProposalRecord& p) override { source_rows::putProposal(m_db, p); }

    int64_t appendAudit(const epg::AuditEntry& e) override
    {
        // The entry's own id is ignored; the number assigned here is stored and returned.
        const int64_t id = nextId("audit");
        m_db.run("INSERT INTO audit (id, time, user, action, object_type, object_id, detail) "
                 "VALUES (?, ?, ?, ?, ?, ?, ?)",
                 id, int64_t(e.time().seconds()), e.user(), e.action(), e.object_type(), e.object_id(),
                 e.detail_json());
        return id;
    }

    std::vector<epg::AuditEntry> audit(const AuditFilter& f, int64_t beforeId, int limit) override
    {
        // Pages run from new to old: beforeId 0 starts at the newest entry, and passing the last
        // id of a page gives the next one. The values are bound by position, so their order must
        // follow the placeholders, with each optional filter given twice.
        return m_db.rows("SELECT id, time, user, action, object_type, object_id, detail FROM audit "
                         "WHERE (? = 0 OR id < ?) AND (? = '' OR user = ?) AND (? = '' OR object_type = ?) "
                         "AND (? = '' OR object_id = ?) ORDER BY id DESC LIMIT ?",
                         readAudit, beforeId, beforeId, f.user, f.user, f.objectType, f.objectType, f.objectId,
                         f.objectId, limit);
    }

    std::optional<std::string> meta(const std::string& key) override
    {
        return m_db.row(
            "SELECT value FROM meta WHERE key = ?", [](const SqliteStatement& st) { return st.text(0); }, key);
    }

    void putMeta(const std::string& key, const std::string& value) override
    {
        m_db.run("INSERT INTO meta (key, value) VALUES (?, ?) ON CONFLICT (key) DO UPDATE SET value = excluded.value",
                 key, value);
    }

private:
    // The column order is a contract with readAccount(), which reads by position; change both
    // together. The same holds for personSelect() with readPerson() and channelSelect() with
    // readChannel().
    static std::string accountSelect()
    {
        return "SELECT username, password_hash, roles, totp_secret, disabled, created_at, last_login_at FROM accounts";
    }

    static std::string personSelect()
    {
        return "SELECT username, id, display_name, password_hash, second_factor_secret, must_change_password, "
               "needs_enrolment, state, roles, created_at, last_sign_in_at, version FROM persons";
    }

    static std::string channelSelect()
    {
        return "SELECT id, name, mode, source_state, primary_source_id, last_fetch_at, last_success_at, "
               "last_error, consecutive_failures, last_published_at, job_state, version FROM channels";
    }

    // These numbers are stored in the sessions table, so changing them would give existing rows
    // another meaning.
    static int kindCode(SessionKind kind) { return kind == SessionKind::Identity ? 1 : 0; }

    template <class Message>
    static Message decodeColumn(const SqliteStatement& st)
    {
        return decode<Message>(st.blobView(0));
    }

    // The records of `sql`'s rows (record, then id), leaving out those that cannot be read.
    template <class Message, class... Values>
    std::vector<Message> readable(const std::string& table, const std::string& sql, const Values&... values)
    {
        std::vector<Message> out;
        SqliteStatement st = m_db.query(sql, values...);
        while (st.step()) {
            const auto bytes = st.blobView(0);
            // A fresh message for each row, since the previous one may have been moved into the
            // list.
            Message m;
            if (m.ParseFromArray(bytes.data(), int(bytes.size())))
                out.push_back(std::move(m));
            else
                reportBadRecord(table, st.text(1));
        }
        return out;
    }

    static AccountRecord readAccount(const SqliteStatement& st)
    {
        AccountRecord a;
        a.username = st.text(0);
        a.passwordHash = st.text(1);
        a.roles = splitRoles(st.text(2));
        a.totpSecret = st.text(3);
        a.disabled = st.int64(4) != 0;
        a.createdAt = st.int64(5);
        a.lastLoginAt = st.int64(6);
        return a;
    }

    static PersonRecord readPerson(const SqliteStatement& st)
    {
        PersonRecord p;
        p.username = st.text(0);
        p.id = st.text(1);
        p.displayName = st.text(2);
        p.passwordHash = st.text(3);
        p.secondFactorSecret = st.text(4);
        p.mustChangePassword = st.int64(5) != 0;
        p.needsEnrolment = st.int64(6) != 0;
        p.state = int(st.int64(7));
        p.roles = splitRoles(st.text(8));
        p.createdAt = st.int64(9);
        p.lastSignInAt = st.int64(10);
        p.version = st.int64(11);
        return p;
    }

    static ChannelRecord readChannel(const SqliteStatement& st)
    {
        ChannelRecord c;
        c.id = st.text(0);
        c.name = st.text(1);
        c.mode = int(st.int64(2));
        c.sourceState = int(st.int64(3));
        c.primarySourceId = st.text(4);
        c.lastFetchAt = st.int64(5);
        c.lastSuccessAt = st.int64(6);
        c.lastError = st.text(7);
        c.consecutiveFailures = int(st.int64(8));
        c.lastPublishedAt = st.int64(9);
        c.jobState = st.text(10);
        c.version = st.int64(11);
        return c;
    }

    static epg::AuditEntry readAudit(const SqliteStatement& st)
    {
        epg::AuditEntry e;
        e.set_id(st.int64(0));
        e.mutable_time()->set_seconds(st.int64(1));
        e.set_user(st.text(2));
        e.set_action(st.text(3));
        e.set_object_type(st.text(4));
        e.set_object_id(st.text(5));
        e.set_detail_json(st.text(6));
        return e;
    }

    // The SQL must give a channel id and a count, grouped by channel. Were a channel to appear
    // twice, insert would keep the first count and drop the second.
    template <class... Values>
    std::map<std::string, int> countsByChannel(const std::string& sql, const Values&... values)
    {
        std::map<std::string, int> out;
        auto pairs = m_db.rows(
            sql, [](const SqliteStatement& st) { return std::pair(st.text(0), int(st.int64(1))); }, values...);
        out.insert(pairs.begin(), pairs.end());
        return out;
    }

    // Picks the next id by reading the highest one, so it has to run in the same write transaction
    // as the insert that uses it. The write lock taken at the start keeps another writer from
    // choosing the same number.
    int64_t nextId(const std::string& table)
    {
        // Table names are ours, never a client's.
        const auto last = m_db.row("SELECT max(id) FROM " + table,
                                   [](const SqliteStatement& st) { return st.isNull(0) ? int64_t(0) : st.int64(0); });
        // max() over an empty table gives one row holding NULL, read as 0; 0 + 1 is then raised to
        // 4294967297. With 4294967300 as the highest id the result is 4294967301.
        return std::max(last.value_or(0) + 1, kFirstLargeId);
    }

    // The longest programme stored now, read from its index: it shrinks again when a long
    // programme goes, so one odd programme does not widen every later scan for good.
    int64_t longestEvent()
    {
        const auto v = m_db.row("SELECT \"end\" - start FROM events ORDER BY \"end\" - start DESC LIMIT 1",
                                [](const SqliteStatement& st) { return st.int64(0); });
        // No events gives 0. A negative length is raised to 0 as well, so that from - reach never
        // lies after from.
        return std::max<int64_t>(v.value_or(0), 0);
    }

    SqliteDb& m_db;
    SqliteBatchTable m_batches;
    SqliteMadeEvents m_madeEvents;
    SqlitePatternTable m_patterns;
    SqliteScoutTable m_scout;
};

// The write this thread has open, which writes and reads inside it join.
struct OpenWrite {
    // Tells writes of different storages apart: only calls on this same storage join the write.
    const SqliteStorage* storage;
    // Null until the transaction has begun; valid while the outermost work runs.
    Transaction* tx;
    // Callbacks of nested writes wait here, because their changes are final only when the outer
    // transaction commits.
    std::vector<std::function<void()>> afterCommit;
};
// Points to a local variable of the write() call that is running on this thread, and is null when
// there is none.
thread_local OpenWrite* t_write = nullptr;

}  // namespace

SqliteStorage::SqliteStorage(const std::string& path, int readers)
    : m_path(path)
{
    m_writer = open();
    // Write-ahead logging lets readers go on while the writer works. It is set before migrate()
    // because the journal mode cannot be switched to WAL inside a transaction.
    m_writer->exec("PRAGMA journal_mode = WAL");
    migrate(*m_writer);
    // Readers open after the migration, so they find the finished schema. read() needs at least
    // one of them, as it waits for a pooled connection.
    for (int i = 0; i < readers; ++i)
        m_readers.push_back(open());
}

SqliteStorage::~SqliteStorage() = default;

std::unique_ptr<SqliteDb> SqliteStorage::open()
{
    auto db = std::make_unique<SqliteDb>(m_path);
    // SQLite keeps this setting per connection, and it has no effect inside a transaction, so each
    // connection sets it right after opening. The REFERENCES and ON DELETE CASCADE clauses depend
    // on it.
    db->exec("PRAGMA foreign_keys = ON");
    // An acknowledged write survives a crash of the process and of the machine.
    db->exec("PRAGMA synchronous = FULL");
    return db;
}

void SqliteStorage::migrate(SqliteDb& db)
{
    // The write lock is taken before the version is read, so two processes opening the same file
    // cannot both run a step. Schema changes are part of the transaction: if a step fails, the
    // file stays at its old version.
    db.exec("BEGIN IMMEDIATE");
    try {
        db.exec(kSchema);
        // Only a new database gets version 1 here; an existing one keeps its number.
        db.exec("INSERT OR IGNORE INTO meta (key, value) VALUES ('schema_version', '1')");
        // Each step brings the schema from version N to N + 1, so an existing data
        // directory upgrades in place. Append new steps; never change a published one.
        static const std::vector<std::string> steps = {
            kSourceTablesSql,  // 1 → 2: sources and proposals
            std::string(kImportTablesSchema) + kPatternTableSchema
                + kScoutTableSchema,  // 2 → 3: imports, patterns, scout
        };
        SqliteTransaction tx(db);
        // A step's index is its starting version minus 1. A new database runs steps[0] and stores
        // 2, runs steps[1] and stores 3, then stops because 3 exceeds the two steps. A database
        // already at 3 runs none.
        for (int version = std::stoi(tx.meta("schema_version").value_or("1")); version <= int(steps.size());
             ++version) {
            db.exec(steps[size_t(version) - 1]);
            tx.putMeta("schema_version", std::to_string(version + 1));
        }
        db.exec("COMMIT");
    } catch (...) {
        rollBack(db);
        throw;
    }
}

// Runs work between begin and COMMIT on the given connection. The connection is passed as a
// reference to its owning pointer so that a broken one can be replaced in place, in m_writer or in
// read()'s local.
void SqliteStorage::transaction(std::unique_ptr<SqliteDb>& db, const char* begin,
                                const std::function<void(Transaction&)>& work)
{
    // Outside the try block, because a failed BEGIN leaves nothing to roll back.
    db->exec(begin);
    try {
        SqliteTransaction tx(*db);
        work(tx);
        // A COMMIT that fails is handled like a failure of the work: rolled back and rethrown.
        db->exec("COMMIT");
    } catch (...) {
        if (!rollBack(*db)) {
            try {
                // A connection stuck in its transaction would refuse every later BEGIN, so it is
                // swapped for a new one. Its SqliteTransaction is already destroyed by now. If
                // open() throws, the assignment does not happen and the old connection stays in
                // place.
                db = open();
            } catch (const std::exception& e) {
                logLine(std::string("cannot reopen the database after a failed rollback: ") + e.what());
            }
        }
        throw;  // the work's own failure, whatever the rollback did
    }
}

void SqliteStorage::read(const std::function<void(Transaction&)>& work)
{
    // Other connections cannot see uncommitted changes, so joining is the only way to read what
    // this write has done so far.
    if (t_write && t_write->storage == this) {
        work(*t_write->tx);  // a read inside a write sees that write
        return;
    }
    std::unique_ptr<SqliteDb> db;
    {
        std::unique_lock lock(m_poolMutex);
        // Waits while all readers are lent out; the condition is checked again after each wake-up,
        // as another thread may have taken the connection first.
        m_poolFree.wait(lock, [&] { return !m_readers.empty(); });
        db = std::move(m_readers.back());
        m_readers.pop_back();
    }
    // Gives the connection back on return and on exception alike. It refers to db instead of
    // holding a copy, so if transaction() replaced the connection, the new one goes into the pool.
    struct Return {
        SqliteStorage& self;
        std::unique_ptr<SqliteDb>& db;
        ~Return()
        {
            std::lock_guard lock(self.m_poolMutex);
            self.m_readers.push_back(std::move(db));
            self.m_poolFree.notify_one();
        }
    } giveBack{*this, db};
    // From its first query to its end the work sees one unchanging state of the database, even if
    // a write commits meanwhile.
    transaction(db, "BEGIN", work);
}

// Runs work inside the write already open on this thread, under a savepoint. If it throws and the
// outer work catches the exception, only the nested changes are undone and the outer ones remain.
// Deeper levels can reuse the name, because SQLite resolves it to the most recent savepoint.
void SqliteStorage::nestedWrite(const std::function<void(Transaction&)>& work)
{
    SqliteDb& db = *m_writer;
    db.exec("SAVEPOINT nested");
    try {
        work(*t_write->tx);
        db.exec("RELEASE nested");
    } catch (...) {
        // Should this fail, the outer transaction fails with the exception and rolls back whole.
        try {
            db.exec("ROLLBACK TO nested");
            // ROLLBACK TO undoes the changes but leaves the savepoint open, so it still has to be
            // released.
            db.exec("RELEASE nested");
        } catch (const std::exception& e) {
            logLine(std::string("cannot undo a nested write: ") + e.what());
        }
        throw;
    }
}

// Runs work in a write transaction and calls afterCommit once the data is committed. Inside
// another write of the same storage it becomes a nested write, and its callback waits for the
// outer commit.
void SqliteStorage::write(const std::function<void(Transaction&)>& work, const std::function<void()>& afterCommit)
{
    // Tested before locking, since this thread already holds the write lock in that case.
    if (t_write && t_write->storage == this) {
        nestedWrite(work);
        // Reached only if the nested work succeeded, so an undone nested write announces nothing.
        if (afterCommit)
            t_write->afterCommit.push_back(afterCommit);
        return;
    }
    std::lock_guard lock(m_writeMutex);
    OpenWrite current{this, nullptr, {}};
    // The previous pointer is kept and put back on both ways out, so a write of another storage
    // further up the stack finds its own entry again.
    OpenWrite* const other = std::exchange(t_write, &current);  // a write of another database
    try {
        // IMMEDIATE takes SQLite's write lock at the start. A plain BEGIN would take it at the
        // first change, which can fail if another process has written since the work's first read.
        transaction(m_writer, "BEGIN IMMEDIATE", [&](Transaction& tx) {
            current.tx = &tx;
            work(tx);
        });
    } catch (...) {
        // The callbacks queued in current are dropped with it, so a rolled-back write announces
        // nothing.
        t_write = other;
        throw;
    }
    // Cleared before the callbacks run: the transaction object is gone, and a read made by a
    // callback must open its own transaction instead of joining it.
    t_write = other;
    // Still holding the write lock: the next write's announcements cannot overtake these.
    for (const auto& announce : current.afterCommit)
        announce();
    // The outer callback comes last, after those of the nested writes in the order they finished.
    // The data is committed by now, so an exception from a callback reaches the caller without
    // undoing the write.
    if (afterCommit)
        afterCommit();
}

}  // namespace tavrel::server
