// How layers combine into the schedule a viewer sees: hand edits over CSV over weekly
// patterns over the feed. A lower-layer programme that higher layers cover completely is
// left out; what remains is ordered by layer, then start, so higher layers draw last.
#pragma once

#include <cstdint>
#include <vector>

#include "guide/intervals.h"
#include "veltrum/epg/v1/schedule.pb.h"

namespace tavrel::server {

struct ResolvedSchedule {
    std::vector<veltrum::epg::v1::Event> events;
    std::vector<Interval> gaps;
};

// `events` may reach outside [from, to): coverage is judged on each event's whole span,
// so the answer does not depend on where the window is cut.
ResolvedSchedule resolveSchedule(std::vector<veltrum::epg::v1::Event> events, int64_t from, int64_t to);

}  // namespace tavrel::server
