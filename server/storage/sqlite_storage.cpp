#include "storage/sqlite_storage.h"

#include <sstream>

#include "storage/sqlite_db.h"

namespace epg = veltrum::epg::v1;

namespace tavrel::server {

namespace {

// Revision and audit ids start above 2^32 so every client handles them as 64-bit.
constexpr int64_t kFirstLargeId = (int64_t(1) << 32) + 1;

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

std::vector<int> splitRoles(const std::string& text)
{
    std::vector<int> roles;
    std::stringstream in(text);
    std::string part;
    while (std::getline(in, part, ','))
        if (!part.empty())
            roles.push_back(std::stoi(part));
    return roles;
}

template <class Message>
std::string encode(const Message& m)
{
    std::string out;
    m.SerializeToString(&out);
    return out;
}

template <class Message>
Message decode(std::string_view bytes)
{
    Message m;
    if (!m.ParseFromArray(bytes.data(), int(bytes.size())))
        throw SqliteError("a stored record cannot be read");
    return m;
}

class SqliteTransaction : public Transaction {
public:
    explicit SqliteTransaction(SqliteDb& db) : m_db(db) {}

    std::optional<AccountRecord> account(const std::string& username) override
    {
        auto st = m_db.prepare("SELECT username, password_hash, roles, totp_secret, disabled, created_at, "
                               "last_login_at FROM accounts WHERE username = ?");
        st.bind(1, username);
        if (!st.step())
            return std::nullopt;
        return readAccount(st);
    }

    std::vector<AccountRecord> accounts() override
    {
        auto st = m_db.prepare("SELECT username, password_hash, roles, totp_secret, disabled, created_at, "
                               "last_login_at FROM accounts ORDER BY username");
        std::vector<AccountRecord> out;
        while (st.step())
            out.push_back(readAccount(st));
        return out;
    }

    void putAccount(const AccountRecord& a) override
    {
        m_db.prepare("INSERT INTO accounts (username, password_hash, roles, totp_secret, disabled, created_at, "
                     "last_login_at) VALUES (?, ?, ?, ?, ?, ?, ?) ON CONFLICT (username) DO UPDATE SET "
                     "password_hash = excluded.password_hash, roles = excluded.roles, "
                     "totp_secret = excluded.totp_secret, disabled = excluded.disabled, "
                     "last_login_at = excluded.last_login_at")
            .bind(1, a.username).bind(2, a.passwordHash).bind(3, joinRoles(a.roles)).bind(4, a.totpSecret)
            .bind(5, a.disabled).bind(6, a.createdAt).bind(7, a.lastLoginAt).run();
    }

    std::optional<PersonRecord> person(const std::string& username) override
    {
        auto st = m_db.prepare(personSelect() + " WHERE username = ?");
        st.bind(1, username);
        if (!st.step())
            return std::nullopt;
        return readPerson(st);
    }

    std::vector<PersonRecord> persons() override
    {
        auto st = m_db.prepare(personSelect() + " ORDER BY username");
        std::vector<PersonRecord> out;
        while (st.step())
            out.push_back(readPerson(st));
        return out;
    }

    void putPerson(const PersonRecord& p) override
    {
        m_db.prepare("INSERT INTO persons (username, id, display_name, password_hash, second_factor_secret, "
                     "must_change_password, needs_enrolment, state, roles, created_at, last_sign_in_at, version) "
                     "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?) ON CONFLICT (username) DO UPDATE SET "
                     "display_name = excluded.display_name, password_hash = excluded.password_hash, "
                     "second_factor_secret = excluded.second_factor_secret, "
                     "must_change_password = excluded.must_change_password, "
                     "needs_enrolment = excluded.needs_enrolment, state = excluded.state, roles = excluded.roles, "
                     "last_sign_in_at = excluded.last_sign_in_at, version = excluded.version")
            .bind(1, p.username).bind(2, p.id).bind(3, p.displayName).bind(4, p.passwordHash)
            .bind(5, p.secondFactorSecret).bind(6, p.mustChangePassword).bind(7, p.needsEnrolment)
            .bind(8, p.state).bind(9, joinRoles(p.roles)).bind(10, p.createdAt).bind(11, p.lastSignInAt)
            .bind(12, p.version).run();
    }

    std::optional<SessionRecord> session(const std::string& tokenHash) override
    {
        auto st = m_db.prepare("SELECT kind, username, created_at, last_used_at, expires_at, revoked "
                               "FROM sessions WHERE token_hash = ?");
        st.bindBlob(1, tokenHash);
        if (!st.step())
            return std::nullopt;
        SessionRecord s;
        s.tokenHash = tokenHash;
        s.kind = st.int64(0) == 1 ? SessionKind::Identity : SessionKind::Console;
        s.username = st.text(1);
        s.createdAt = st.int64(2);
        s.lastUsedAt = st.int64(3);
        s.expiresAt = st.int64(4);
        s.revoked = st.int64(5) != 0;
        return s;
    }

    void putSession(const SessionRecord& s) override
    {
        m_db.prepare("INSERT INTO sessions (token_hash, kind, username, created_at, last_used_at, expires_at, "
                     "revoked) VALUES (?, ?, ?, ?, ?, ?, ?)")
            .bindBlob(1, s.tokenHash).bind(2, s.kind == SessionKind::Identity ? 1 : 0).bind(3, s.username)
            .bind(4, s.createdAt).bind(5, s.lastUsedAt).bind(6, s.expiresAt).bind(7, s.revoked).run();
    }

    void touchSession(const std::string& tokenHash, int64_t at) override
    {
        m_db.prepare("UPDATE sessions SET last_used_at = max(last_used_at, ?) WHERE token_hash = ?")
            .bind(1, at).bindBlob(2, tokenHash).run();
    }

    void revokeSession(const std::string& tokenHash) override
    {
        m_db.prepare("UPDATE sessions SET revoked = 1 WHERE token_hash = ?").bindBlob(1, tokenHash).run();
    }

    int revokeSessionsOf(SessionKind kind, const std::string& username) override
    {
        m_db.prepare("UPDATE sessions SET revoked = 1 WHERE kind = ? AND username = ? AND revoked = 0")
            .bind(1, kind == SessionKind::Identity ? 1 : 0).bind(2, username).run();
        return int(m_db.changes());
    }

    std::vector<ChannelRecord> channels() override
    {
        auto st = m_db.prepare(channelSelect() + " ORDER BY name COLLATE NOCASE, id");
        std::vector<ChannelRecord> out;
        while (st.step())
            out.push_back(readChannel(st));
        return out;
    }

    std::optional<ChannelRecord> channel(const std::string& id) override
    {
        auto st = m_db.prepare(channelSelect() + " WHERE id = ?");
        st.bind(1, id);
        if (!st.step())
            return std::nullopt;
        return readChannel(st);
    }

    void putChannel(const ChannelRecord& c) override
    {
        m_db.prepare("INSERT INTO channels (id, name, mode, source_state, primary_source_id, last_fetch_at, "
                     "last_success_at, last_error, consecutive_failures, last_published_at, job_state, version) "
                     "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?) ON CONFLICT (id) DO UPDATE SET "
                     "name = excluded.name, mode = excluded.mode, source_state = excluded.source_state, "
                     "primary_source_id = excluded.primary_source_id, last_fetch_at = excluded.last_fetch_at, "
                     "last_success_at = excluded.last_success_at, last_error = excluded.last_error, "
                     "consecutive_failures = excluded.consecutive_failures, "
                     "last_published_at = excluded.last_published_at, job_state = excluded.job_state, "
                     "version = excluded.version")
            .bind(1, c.id).bind(2, c.name).bind(3, c.mode).bind(4, c.sourceState).bind(5, c.primarySourceId)
            .bind(6, c.lastFetchAt).bind(7, c.lastSuccessAt).bind(8, c.lastError).bind(9, c.consecutiveFailures)
            .bind(10, c.lastPublishedAt).bind(11, c.jobState).bind(12, c.version).run();
    }

    std::map<std::string, int> pendingRevisionCounts() override
    {
        auto st = m_db.prepare("SELECT channel_id, count(*) FROM revisions WHERE status = ? GROUP BY channel_id");
        st.bind(1, int(epg::REVISION_STATUS_PENDING));
        std::map<std::string, int> out;
        while (st.step())
            out[st.text(0)] = int(st.int64(1));
        return out;
    }

    std::map<std::string, int> conflictCounts() override
    {
        auto st = m_db.prepare("SELECT channel_id, count(*) FROM events WHERE conflict = 1 GROUP BY channel_id");
        std::map<std::string, int> out;
        while (st.step())
            out[st.text(0)] = int(st.int64(1));
        return out;
    }

    std::vector<Span> spans(int64_t from, int64_t to) override
    {
        // Events last at most a day in practice; the start bound keeps the index useful.
        auto st = m_db.prepare("SELECT channel_id, start, \"end\" FROM events WHERE start < ? AND \"end\" > ? "
                               "ORDER BY channel_id, start");
        st.bind(1, to).bind(2, from);
        std::vector<Span> out;
        while (st.step())
            out.push_back({st.text(0), st.int64(1), st.int64(2)});
        return out;
    }

    std::vector<epg::Event> events(const std::string& channelId, int64_t from, int64_t to, int layer) override
    {
        // The longest stored event bounds how far back a start can lie and still overlap.
        const int64_t reach = longestEvent();
        auto st = m_db.prepare("SELECT data FROM events WHERE channel_id = ? AND start >= ? AND start < ? "
                               "AND \"end\" > ? AND (? = 0 OR layer = ?) ORDER BY start");
        st.bind(1, channelId).bind(2, from - reach).bind(3, to).bind(4, from).bind(5, layer).bind(6, layer);
        std::vector<epg::Event> out;
        while (st.step())
            out.push_back(decode<epg::Event>(st.blobView(0)));
        return out;
    }

    std::optional<epg::Event> event(const std::string& id) override
    {
        auto st = m_db.prepare("SELECT data FROM events WHERE id = ?");
        st.bind(1, id);
        if (!st.step())
            return std::nullopt;
        return decode<epg::Event>(st.blobView(0));
    }

    void insertEvent(const epg::Event& e) override
    {
        m_db.prepare("INSERT INTO events (id, channel_id, layer, start, \"end\", conflict, data) "
                     "VALUES (?, ?, ?, ?, ?, ?, ?)")
            .bind(1, e.id()).bind(2, e.channel_id()).bind(3, int(e.layer())).bind(4, int64_t(e.start().seconds()))
            .bind(5, int64_t(e.end().seconds())).bind(6, e.conflict()).bindBlob(7, encode(e)).run();
        noteLength(e);
    }

    void updateEvent(const epg::Event& e) override
    {
        m_db.prepare("UPDATE events SET layer = ?, start = ?, \"end\" = ?, conflict = ?, data = ? WHERE id = ?")
            .bind(1, int(e.layer())).bind(2, int64_t(e.start().seconds())).bind(3, int64_t(e.end().seconds()))
            .bind(4, e.conflict()).bindBlob(5, encode(e)).bind(6, e.id()).run();
        noteLength(e);
    }

    void deleteEvent(const std::string& id) override
    {
        m_db.prepare("DELETE FROM events WHERE id = ?").bind(1, id).run();
    }

    int64_t insertRevision(const RevisionRecord& record) override
    {
        const int64_t id = nextId("revisions");
        epg::Revision r = record.revision;
        r.set_id(id);
        m_db.prepare("INSERT INTO revisions (id, channel_id, status, data, diff) VALUES (?, ?, ?, ?, ?)")
            .bind(1, id).bind(2, r.channel_id()).bind(3, int(r.status())).bindBlob(4, encode(r))
            .bindBlob(5, encode(record.diff)).run();
        return id;
    }

    std::optional<RevisionRecord> revision(int64_t id) override
    {
        auto st = m_db.prepare("SELECT data, diff FROM revisions WHERE id = ?");
        st.bind(1, id);
        if (!st.step())
            return std::nullopt;
        return RevisionRecord{decode<epg::Revision>(st.blobView(0)), decode<epg::RevisionDiff>(st.blobView(1))};
    }

    void updateRevision(const epg::Revision& r) override
    {
        m_db.prepare("UPDATE revisions SET status = ?, data = ? WHERE id = ?")
            .bind(1, int(r.status())).bindBlob(2, encode(r)).bind(3, int64_t(r.id())).run();
    }

    std::vector<epg::Revision> revisions(const RevisionFilter& f) override
    {
        auto st = m_db.prepare("SELECT data FROM revisions WHERE (? = '' OR channel_id = ?) "
                               "AND (? = 0 OR status = ?) ORDER BY id DESC LIMIT ?");
        st.bind(1, f.channelId).bind(2, f.channelId).bind(3, f.status).bind(4, f.status).bind(5, f.limit);
        std::vector<epg::Revision> out;
        while (st.step())
            out.push_back(decode<epg::Revision>(st.blobView(0)));
        return out;
    }

    int64_t appendAudit(const epg::AuditEntry& e) override
    {
        const int64_t id = nextId("audit");
        m_db.prepare("INSERT INTO audit (id, time, user, action, object_type, object_id, detail) "
                     "VALUES (?, ?, ?, ?, ?, ?, ?)")
            .bind(1, id).bind(2, int64_t(e.time().seconds())).bind(3, e.user()).bind(4, e.action())
            .bind(5, e.object_type()).bind(6, e.object_id()).bind(7, e.detail_json()).run();
        return id;
    }

    std::vector<epg::AuditEntry> audit(const AuditFilter& f, int64_t beforeId, int limit) override
    {
        auto st = m_db.prepare("SELECT id, time, user, action, object_type, object_id, detail FROM audit "
                               "WHERE (? = 0 OR id < ?) AND (? = '' OR user = ?) AND (? = '' OR object_type = ?) "
                               "AND (? = '' OR object_id = ?) ORDER BY id DESC LIMIT ?");
        st.bind(1, beforeId).bind(2, beforeId).bind(3, f.user).bind(4, f.user).bind(5, f.objectType)
            .bind(6, f.objectType).bind(7, f.objectId).bind(8, f.objectId).bind(9, limit);
        std::vector<epg::AuditEntry> out;
        while (st.step()) {
            epg::AuditEntry e;
            e.set_id(st.int64(0));
            e.mutable_time()->set_seconds(st.int64(1));
            e.set_user(st.text(2));
            e.set_action(st.text(3));
            e.set_object_type(st.text(4));
            e.set_object_id(st.text(5));
            e.set_detail_json(st.text(6));
            out.push_back(std::move(e));
        }
        return out;
    }

    std::optional<std::string> meta(const std::string& key) override
    {
        auto st = m_db.prepare("SELECT value FROM meta WHERE key = ?");
        st.bind(1, key);
        if (!st.step())
            return std::nullopt;
        return st.text(0);
    }

    void putMeta(const std::string& key, const std::string& value) override
    {
        m_db.prepare("INSERT INTO meta (key, value) VALUES (?, ?) ON CONFLICT (key) DO UPDATE SET value = excluded.value")
            .bind(1, key).bind(2, value).run();
    }

private:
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

    int64_t nextId(const std::string& table)
    {
        // Table names are ours, never a client's.
        auto st = m_db.prepare("SELECT max(id) FROM " + table);
        st.step();
        const int64_t last = st.isNull(0) ? 0 : st.int64(0);
        return std::max(last + 1, kFirstLargeId);
    }

    int64_t longestEvent()
    {
        auto v = meta("longest_event");
        return v ? std::stoll(*v) : 0;
    }

    void noteLength(const epg::Event& e)
    {
        const int64_t length = e.end().seconds() - e.start().seconds();
        if (length > longestEvent())
            putMeta("longest_event", std::to_string(length));
    }

    SqliteDb& m_db;
};

}  // namespace

SqliteStorage::SqliteStorage(const std::string& path, int readers) : m_path(path)
{
    m_writer = open();
    m_writer->exec("PRAGMA journal_mode = WAL");
    migrate(*m_writer);
    for (int i = 0; i < readers; ++i)
        m_readers.push_back(open());
}

SqliteStorage::~SqliteStorage() = default;

std::unique_ptr<SqliteDb> SqliteStorage::open()
{
    auto db = std::make_unique<SqliteDb>(m_path);
    db->exec("PRAGMA foreign_keys = ON");
    // An acknowledged write survives a crash of the process and of the machine.
    db->exec("PRAGMA synchronous = FULL");
    return db;
}

void SqliteStorage::migrate(SqliteDb& db)
{
    db.exec("BEGIN IMMEDIATE");
    try {
        db.exec(kSchema);
        db.exec("INSERT OR IGNORE INTO meta (key, value) VALUES ('schema_version', '1')");
        db.exec("COMMIT");
    } catch (...) {
        db.exec("ROLLBACK");
        throw;
    }
}

void SqliteStorage::read(const std::function<void(Transaction&)>& work)
{
    std::unique_ptr<SqliteDb> db;
    {
        std::unique_lock lock(m_poolMutex);
        m_poolFree.wait(lock, [&] { return !m_readers.empty(); });
        db = std::move(m_readers.back());
        m_readers.pop_back();
    }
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
    db->exec("BEGIN");
    try {
        SqliteTransaction tx(*db);
        work(tx);
        db->exec("COMMIT");
    } catch (...) {
        db->exec("ROLLBACK");
        throw;
    }
}

void SqliteStorage::write(const std::function<void(Transaction&)>& work)
{
    std::lock_guard lock(m_writeMutex);
    m_writer->exec("BEGIN IMMEDIATE");
    try {
        SqliteTransaction tx(*m_writer);
        work(tx);
        m_writer->exec("COMMIT");
    } catch (...) {
        m_writer->exec("ROLLBACK");
        throw;
    }
}

}  // namespace tavrel::server
