#pragma once

#include <string>
#include <vector>

#include "auth/caller.h"
#include "veltrum/epg/v1/patterns.pb.h"

namespace tavrel::server {

class ChangeSink;
class Storage;

// Weekly patterns: stored as sent, and materialised as WEEKLY programmes for the coming
// days in the same transaction as every change, replacing what the pattern made before.
class PatternDesk {
public:
    PatternDesk(Storage& storage, ChangeSink& sink)
        : m_storage(storage)
        , m_sink(sink)
    {
    }

    std::vector<veltrum::epg::v1::Pattern> list(const std::string& channelId);
    veltrum::epg::v1::Pattern create(const Caller& caller, veltrum::epg::v1::Pattern pattern, int64_t now);
    veltrum::epg::v1::Pattern update(const Caller& caller, const veltrum::epg::v1::Pattern& pattern,
                                     int64_t expectedVersion, int64_t now);
    void remove(const Caller& caller, const std::string& id, int64_t expectedVersion, int64_t now);
    // Brings every pattern's programmes up to the days from `now` on (the daily job and
    // the start of the server).
    void refreshAll(int64_t now);

private:
    Storage& m_storage;
    ChangeSink& m_sink;
};

}  // namespace tavrel::server
