/*
 * Moves a resolved schedule into the response: events as raw bytes, gaps as messages with two
 * timestamps.
 */
#include "rpc/schedule_response.h"

#include <google/protobuf/unknown_field_set.h>

#include "guide/timestamps.h"

namespace epg = veltrum::epg::v1;

namespace tavrel::server {

// Takes the schedule by value because the event bytes are moved out of it.
void fillScheduleResponse(ResolvedSchedule schedule, epg::GetScheduleResponse* response)
{
    auto* raw = response->GetReflection()->MutableUnknownFields(response);
    for (auto& bytes : schedule.events)
        *raw->AddLengthDelimited(epg::GetScheduleResponse::kEventsFieldNumber) = std::move(bytes);
    response->mutable_gaps()->Reserve(int(schedule.gaps.size()));
    for (const auto& g : schedule.gaps) {
        auto* gap = response->add_gaps();
        setTime(gap->mutable_start(), g.start);
        setTime(gap->mutable_end(), g.end);
    }
}

}  // namespace tavrel::server
