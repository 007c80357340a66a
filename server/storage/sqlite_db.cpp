/*
 * Runs SQL on one SQLite connection and reports failures as SqliteError. A statement is compiled
 * on first use and kept in a cache by its SQL text, and prepare() lends it out as a
 * SqliteStatement. The caller binds values, steps and reads columns; the handle's destructor then
 * makes the statement ready for the next caller. The connection owns the compiled statements, the
 * handles only borrow them.
 */
#include "storage/sqlite_db.h"

#include <sqlite3.h>

namespace tavrel::server {

namespace {
[[noreturn]] void fail(sqlite3* db, const std::string& what)
{
    // The message belongs to the connection's latest call, so it has to be read before another
    // SQLite call replaces it.
    throw SqliteError(what + ": " + (db ? sqlite3_errmsg(db) : "no database"));
}
}  // namespace

SqliteStatement::SqliteStatement(sqlite3_stmt* stmt)
    : m_stmt(stmt)
{
}

SqliteStatement::~SqliteStatement()
{
    // A moved-from handle holds null and must leave the statement to its new owner.
    if (!m_stmt)
        return;
    // Without the reset a half-read query would stay active, and the next bind on the cached
    // statement would be refused as misuse.
    sqlite3_reset(m_stmt);
    sqlite3_clear_bindings(m_stmt);
}

SqliteStatement& SqliteStatement::bind(int index, int64_t value)
{
    if (sqlite3_bind_int64(m_stmt, index, value) != SQLITE_OK)
        fail(sqlite3_db_handle(m_stmt), "bind");
    return *this;
}

SqliteStatement& SqliteStatement::bind(int index, double value)
{
    if (sqlite3_bind_double(m_stmt, index, value) != SQLITE_OK)
        fail(sqlite3_db_handle(m_stmt), "bind");
    return *this;
}

SqliteStatement& SqliteStatement::bind(int index, std::string_view text)
{
    // SQLITE_TRANSIENT makes SQLite copy the bytes, so the caller's string may die before step().
    if (sqlite3_bind_text64(m_stmt, index, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8) != SQLITE_OK)
        fail(sqlite3_db_handle(m_stmt), "bind");
    return *this;
}

SqliteStatement& SqliteStatement::bind(int index, Blob blob)
{
    if (sqlite3_bind_blob64(m_stmt, index, blob.bytes.data(), blob.bytes.size(), SQLITE_TRANSIENT) != SQLITE_OK)
        fail(sqlite3_db_handle(m_stmt), "bind");
    return *this;
}

bool SqliteStatement::step()
{
    const int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    fail(sqlite3_db_handle(m_stmt), "step");
}

void SqliteStatement::run()
{
    while (step()) {}
}

int64_t SqliteStatement::int64(int column) const
{
    return sqlite3_column_int64(m_stmt, column);
}
double SqliteStatement::real(int column) const
{
    return sqlite3_column_double(m_stmt, column);
}
std::string_view SqliteStatement::blobView(int column) const
{
    const auto* p = static_cast<const char*>(sqlite3_column_blob(m_stmt, column));
    return p ? std::string_view(p, size_t(sqlite3_column_bytes(m_stmt, column))) : std::string_view();
}

bool SqliteStatement::isNull(int column) const
{
    return sqlite3_column_type(m_stmt, column) == SQLITE_NULL;
}

std::string SqliteStatement::text(int column) const
{
    // The pointer is fetched before the length because sqlite3_column_text may convert the value.
    // NULL comes back as an empty string; isNull() tells them apart.
    const auto* p = sqlite3_column_text(m_stmt, column);
    return p ? std::string(reinterpret_cast<const char*>(p), sqlite3_column_bytes(m_stmt, column)) : std::string();
}

std::string SqliteStatement::blob(int column) const
{
    const auto* p = static_cast<const char*>(sqlite3_column_blob(m_stmt, column));
    return p ? std::string(p, sqlite3_column_bytes(m_stmt, column)) : std::string();
}

SqliteDb::SqliteDb(const std::string& path)
{
    const int rc =
        sqlite3_open_v2(path.c_str(), &m_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        std::string message = m_db ? sqlite3_errmsg(m_db) : "out of memory";
        // A failed open can still leave a handle to close, and the destructor does not run when
        // the constructor throws. The message is copied first.
        sqlite3_close(m_db);
        m_db = nullptr;
        throw SqliteError("cannot open " + path + ": " + message);
    }
    sqlite3_busy_timeout(m_db, 10000);
}

SqliteDb::~SqliteDb()
{
    // sqlite3_close refuses to close a connection that still has unfinalized statements.
    for (auto& [sql, stmt] : m_cache)
        sqlite3_finalize(stmt);
    sqlite3_close(m_db);
}

void SqliteDb::exec(const std::string& sql)
{
    char* error = nullptr;
    if (sqlite3_exec(m_db, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
        std::string message = error ? error : "unknown error";
        sqlite3_free(error);
        throw SqliteError(message);
    }
}

SqliteStatement SqliteDb::prepare(const std::string& sql)
{
    auto it = m_cache.find(sql);
    if (it == m_cache.end()) {
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v3(m_db, sql.c_str(), int(sql.size()), SQLITE_PREPARE_PERSISTENT, &stmt, nullptr)
            != SQLITE_OK)
            fail(m_db, "prepare");
        // Only a successful prepare reaches the cache, so failing SQL is compiled anew next time.
        it = m_cache.emplace(sql, stmt).first;
    }
    return SqliteStatement(it->second);
}

int64_t SqliteDb::changes() const
{
    return sqlite3_changes64(m_db);
}

bool SqliteDb::inTransaction() const
{
    return sqlite3_get_autocommit(m_db) == 0;
}

}  // namespace tavrel::server
