#pragma once

#include "storage/batch_table.h"
#include "storage/made_events.h"

// Import batches and the makers of events in SQLite.
namespace tavrel::server {

class SqliteDb;

// The tables below, created by the schema step that brings them.
extern const char* const kImportTablesSchema;

class SqliteBatchTable : public BatchTable {
public:
    explicit SqliteBatchTable(SqliteDb& db)
        : m_db(db)
    {
    }
    void putBatch(const veltrum::epg::v1::ImportBatch& batch) override;
    std::optional<veltrum::epg::v1::ImportBatch> batch(const std::string& id) override;
    std::vector<veltrum::epg::v1::ImportBatch> batches(int limit) override;

private:
    SqliteDb& m_db;
};

class SqliteMadeEvents : public MadeEvents {
public:
    explicit SqliteMadeEvents(SqliteDb& db)
        : m_db(db)
    {
    }
    void noteMaker(const std::string& eventId, const std::string& maker) override;
    std::vector<std::string> madeBy(const std::string& maker, int64_t from) override;

private:
    SqliteDb& m_db;
};

}  // namespace tavrel::server
