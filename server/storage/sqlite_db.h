// A thin RAII layer over one SQLite connection: statements are prepared once per
// connection and every value a caller supplies is bound, never spliced into SQL.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

struct sqlite3;
struct sqlite3_stmt;

namespace tavrel::server {

class SqliteError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class SqliteStatement {
public:
    explicit SqliteStatement(sqlite3_stmt* stmt);
    ~SqliteStatement();  // resets, keeps the prepared statement for the next use
    SqliteStatement(const SqliteStatement&) = delete;
    SqliteStatement& operator=(const SqliteStatement&) = delete;

    SqliteStatement& bind(int index, int64_t value);
    SqliteStatement& bind(int index, int value) { return bind(index, int64_t(value)); }
    SqliteStatement& bind(int index, bool value) { return bind(index, int64_t(value ? 1 : 0)); }
    SqliteStatement& bind(int index, double value);
    SqliteStatement& bind(int index, std::string_view text);
    SqliteStatement& bind(int index, const std::string& text) { return bind(index, std::string_view(text)); }
    SqliteStatement& bind(int index, const char* text) { return bind(index, std::string_view(text)); }
    SqliteStatement& bindBlob(int index, std::string_view bytes);

    // Steps once: true while a row is available.
    bool step();
    // Steps to the end (for statements without rows).
    void run();

    int64_t int64(int column) const;
    double real(int column) const;
    std::string text(int column) const;
    std::string blob(int column) const;
    // The bytes of a blob column, valid until the next step.
    std::string_view blobView(int column) const;
    bool isNull(int column) const;

private:
    sqlite3_stmt* m_stmt;
};

class SqliteDb {
public:
    explicit SqliteDb(const std::string& path);
    ~SqliteDb();
    SqliteDb(const SqliteDb&) = delete;
    SqliteDb& operator=(const SqliteDb&) = delete;

    void exec(const std::string& sql);
    // A prepared statement for `sql`, cached per connection; the handle resets it when it
    // goes out of scope. One handle per SQL text at a time.
    SqliteStatement prepare(const std::string& sql);
    int64_t changes() const;

private:
    sqlite3* m_db = nullptr;
    std::map<std::string, sqlite3_stmt*> m_cache;
};

}  // namespace tavrel::server
