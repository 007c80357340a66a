#pragma once

// The protocol's messages for programmes and schedules (Event, Layer, Gap, GetScheduleResponse), as epg::….
#include "veltrum/epg/v1/schedule.pb.h"

namespace epg = veltrum::epg::v1;
