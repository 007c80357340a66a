#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace tavrel::server {

class SqliteError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A value bound as a blob; plain strings are bound as text.
struct Blob {
    std::string_view bytes;
};

class SqliteStatement {
public:
    explicit SqliteStatement(sqlite3_stmt* stmt);
    ~SqliteStatement();  // resets, keeps the prepared statement for the next use
    SqliteStatement(SqliteStatement&& other) noexcept
        : m_stmt(std::exchange(other.m_stmt, nullptr))
    {
    }
    SqliteStatement(const SqliteStatement&) = delete;
    SqliteStatement& operator=(const SqliteStatement&) = delete;

    SqliteStatement& bind(int index, int64_t value);
    SqliteStatement& bind(int index, int value) { return bind(index, int64_t(value)); }
    SqliteStatement& bind(int index, bool value) { return bind(index, int64_t(value ? 1 : 0)); }
    SqliteStatement& bind(int index, double value);
    SqliteStatement& bind(int index, std::string_view text);
    SqliteStatement& bind(int index, const std::string& text) { return bind(index, std::string_view(text)); }
    SqliteStatement& bind(int index, const char* text) { return bind(index, std::string_view(text)); }
    SqliteStatement& bind(int index, Blob blob);

    // Binds `values` to ?1, ?2, … in order.
    template <class... Values>
    SqliteStatement& bindAll(const Values&... values)
    {
        int index = 0;
        (bind(++index, values), ...);
        return *this;
    }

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

// A thin RAII layer over one SQLite connection: statements are prepared once per
// connection and every value a caller supplies is bound, never spliced into SQL.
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
    // True between BEGIN and COMMIT or ROLLBACK.
    bool inTransaction() const;

    // The statement for `sql` with `values` bound to ?1, ?2, … in order.
    template <class... Values>
    SqliteStatement query(const std::string& sql, const Values&... values)
    {
        SqliteStatement st = prepare(sql);
        st.bindAll(values...);
        return st;
    }

    // Runs a statement that returns no rows.
    template <class... Values>
    void run(const std::string& sql, const Values&... values)
    {
        query(sql, values...).run();
    }

    // Every row, each made by `read(statement)`.
    template <class Read, class... Values>
    auto rows(const std::string& sql, Read read, const Values&... values)
    {
        SqliteStatement st = query(sql, values...);
        std::vector<decltype(read(st))> out;
        while (st.step())
            out.push_back(read(st));
        return out;
    }

    // The first row made by `read(statement)`, or nothing.
    template <class Read, class... Values>
    auto row(const std::string& sql, Read read, const Values&... values)
    {
        SqliteStatement st = query(sql, values...);
        using Row = decltype(read(st));
        return st.step() ? std::optional<Row>(read(st)) : std::optional<Row>();
    }

private:
    sqlite3* m_db = nullptr;
    std::map<std::string, sqlite3_stmt*> m_cache;
};

}  // namespace tavrel::server
