/*
 * Declares the SQLite side of the pattern table, which works on a connection it is handed and
 * leaves transactions to the caller.
 */
#pragma once

#include "storage/pattern_table.h"

namespace tavrel::server {

class SqliteDb;

extern const char* const kPatternTableSchema;

// Weekly patterns in SQLite.
class SqlitePatternTable : public PatternTable {
public:
    explicit SqlitePatternTable(SqliteDb& db)
        : m_db(db)
    {
    }
    std::vector<veltrum::epg::v1::Pattern> patterns(const std::string& channelId) override;
    std::optional<veltrum::epg::v1::Pattern> pattern(const std::string& id) override;
    void putPattern(const veltrum::epg::v1::Pattern& pattern) override;
    void deletePattern(const std::string& id) override;

private:
    // Borrowed, not owned: the connection must outlive this object.
    SqliteDb& m_db;
};

}  // namespace tavrel::server
