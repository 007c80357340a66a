#pragma once

#include <optional>
#include <string>
#include <vector>

#include "veltrum/epg/v1/imports.pb.h"

namespace tavrel::server {

// Stored import batches.
class BatchTable {
public:
    virtual ~BatchTable() = default;
    // Inserts the batch or replaces the one with its id.
    virtual void putBatch(const veltrum::epg::v1::ImportBatch& batch) = 0;
    virtual std::optional<veltrum::epg::v1::ImportBatch> batch(const std::string& id) = 0;
    // Newest first.
    virtual std::vector<veltrum::epg::v1::ImportBatch> batches(int limit) = 0;
};

}  // namespace tavrel::server
