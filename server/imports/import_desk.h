#pragma once

#include <string>
#include <vector>

#include "auth/caller.h"
#include "veltrum/epg/v1/imports.pb.h"

namespace tavrel::server {

class ChangeSink;
class Storage;

// CSV imports: previews that store nothing, commits bound to the previewed bytes by their
// SHA-256, and batches that can be reverted as a whole.
class ImportDesk {
public:
    ImportDesk(Storage& storage, ChangeSink& sink)
        : m_storage(storage)
        , m_sink(sink)
    {
    }

    veltrum::epg::v1::ImportPreview preview(const std::string& fileName, const std::string& bytes);
    // Stores every line of the file as one CSV batch, or nothing: refused with 9 unless
    // `expectedSha256` is the digest of `bytes` and every line is good.
    veltrum::epg::v1::ImportBatch commit(const Caller& caller, const std::string& fileName, const std::string& bytes,
                                         const std::string& expectedSha256, int64_t now);
    veltrum::epg::v1::ImportBatch revert(const Caller& caller, const std::string& batchId, int64_t expectedVersion,
                                         int64_t now);
    std::vector<veltrum::epg::v1::ImportBatch> list(int limit);

private:
    Storage& m_storage;
    ChangeSink& m_sink;
};

// Lower-case hex SHA-256 of `bytes`.
std::string sha256Hex(const std::string& bytes);

}  // namespace tavrel::server
