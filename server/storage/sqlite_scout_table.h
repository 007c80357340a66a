/*
 * Declares the SQLite side of the scout's table, covering feeds and runs over one connection. The
 * object holds no data of its own, so it is cheap to build for each transaction.
 */
#pragma once

#include "storage/scout_table.h"

namespace tavrel::server {

class SqliteDb;

extern const char* const kScoutTableSchema;

// The scout's catalogue and runs in SQLite.
class SqliteScoutTable : public ScoutTable {
public:
    explicit SqliteScoutTable(SqliteDb& db)
        : m_db(db)
    {
    }
    std::vector<veltrum::epg::v1::CatalogFeed> catalog() override;
    std::optional<veltrum::epg::v1::CatalogFeed> catalogFeed(const std::string& id) override;
    void putCatalogFeed(const veltrum::epg::v1::CatalogFeed& feed) override;
    void deleteCatalogFeed(const std::string& id) override;
    std::vector<veltrum::epg::v1::ScoutRun> runs(int limit, int state) override;
    std::optional<veltrum::epg::v1::ScoutRun> run(const std::string& id) override;
    void putRun(const veltrum::epg::v1::ScoutRun& run) override;

private:
    // Borrowed, not owned: the connection must outlive this object, and its open transaction
    // covers these calls.
    SqliteDb& m_db;
};

}  // namespace tavrel::server
