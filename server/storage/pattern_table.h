#pragma once

#include <optional>
#include <string>
#include <vector>

#include "veltrum/epg/v1/patterns.pb.h"

namespace tavrel::server {

// Stored weekly patterns, kept as sent.
class PatternTable {
public:
    virtual ~PatternTable() = default;
    // The patterns of a channel, or of every channel when `channelId` is empty, in the
    // order they were created.
    virtual std::vector<veltrum::epg::v1::Pattern> patterns(const std::string& channelId) = 0;
    virtual std::optional<veltrum::epg::v1::Pattern> pattern(const std::string& id) = 0;
    // Inserts the pattern or replaces the one with its id.
    virtual void putPattern(const veltrum::epg::v1::Pattern& pattern) = 0;
    virtual void deletePattern(const std::string& id) = 0;
};

}  // namespace tavrel::server
