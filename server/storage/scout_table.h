#pragma once

#include <optional>
#include <string>
#include <vector>

#include "veltrum/epg/v1/scout.pb.h"

namespace tavrel::server {

// The scout's catalogue of feeds and its runs.
class ScoutTable {
public:
    virtual ~ScoutTable() = default;
    // By rank, then address.
    virtual std::vector<veltrum::epg::v1::CatalogFeed> catalog() = 0;
    virtual std::optional<veltrum::epg::v1::CatalogFeed> catalogFeed(const std::string& id) = 0;
    // Inserts the feed or replaces the one with its id.
    virtual void putCatalogFeed(const veltrum::epg::v1::CatalogFeed& feed) = 0;
    virtual void deleteCatalogFeed(const std::string& id) = 0;

    // Newest first; `state` 0 means any.
    virtual std::vector<veltrum::epg::v1::ScoutRun> runs(int limit, int state = 0) = 0;
    virtual std::optional<veltrum::epg::v1::ScoutRun> run(const std::string& id) = 0;
    // Inserts the run or replaces the one with its id.
    virtual void putRun(const veltrum::epg::v1::ScoutRun& run) = 0;
};

}  // namespace tavrel::server
