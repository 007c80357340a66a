#pragma once

#include "guide/schedule_book.h"
#include "veltrum/epg/v1/schedule.pb.h"

// The GetSchedule answer from a resolved schedule.
namespace tavrel::server {

// Programmes are stored in their wire form, so they go out as the response's events without
// being decoded and encoded again: written as field `events` from the unknown-field set,
// they read as an ordinary repeated field on the other side.
void fillScheduleResponse(ResolvedSchedule schedule, veltrum::epg::v1::GetScheduleResponse* response);

}  // namespace tavrel::server
