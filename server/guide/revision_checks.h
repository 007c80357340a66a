#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "veltrum/epg/v1/revisions.pb.h"

// The automatic checks of a feed revision. Each has a fixed name the console knows and,
// when it fails, a detail that says where.
namespace tavrel::server {

struct CheckInput {
    std::vector<veltrum::epg::v1::Event> proposed;  // the new feed
    std::vector<veltrum::epg::v1::Event> current;  // the feed layer it would replace
    std::string channelName;
    double changedFraction24h = 0;
    int64_t now = 0;
};

// A change over this share of the next 24 hours fails "max_change".
inline constexpr double kMaxChangeFraction = 0.5;

std::vector<veltrum::epg::v1::CheckResult> runChecks(const CheckInput& input);

// "2026-12-17 06:00" in Manila time (UTC+8, no daylight saving) for check details.
std::string manilaText(int64_t unixSeconds);

}  // namespace tavrel::server
