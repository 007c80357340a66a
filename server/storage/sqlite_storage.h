#pragma once

#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "storage/storage.h"

namespace tavrel::server {

class SqliteDb;

// SQLite behind the storage interface: WAL mode, foreign keys on, one writer at a time
// and a small pool of reader connections.
class SqliteStorage : public Storage {
public:
    // Opens (or creates) `path` and brings its schema up to date.
    explicit SqliteStorage(const std::string& path, int readers = 4);
    ~SqliteStorage() override;

    using Storage::write;
    void read(const std::function<void(Transaction&)>& work) override;
    void write(const std::function<void(Transaction&)>& work, const std::function<void()>& afterCommit) override;

private:
    std::unique_ptr<SqliteDb> open();
    void migrate(SqliteDb& db);
    // The one place a transaction begins and ends: `work` between `begin` and COMMIT,
    // rolled back when it throws. A connection that cannot roll back is still inside its
    // transaction and would refuse every later BEGIN, so a fresh one replaces it.
    void transaction(std::unique_ptr<SqliteDb>& db, const char* begin, const std::function<void(Transaction&)>& work);
    void nestedWrite(const std::function<void(Transaction&)>& work);

    std::string m_path;
    std::mutex m_writeMutex;
    std::unique_ptr<SqliteDb> m_writer;
    std::mutex m_poolMutex;
    std::condition_variable m_poolFree;
    std::vector<std::unique_ptr<SqliteDb>> m_readers;
};

}  // namespace tavrel::server
