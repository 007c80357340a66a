#pragma once

// The protocol's messages for the source scout and its catalogue (ScoutRun, ScoutChannelResult, CatalogFeed), as
// epg::….
#include "veltrum/epg/v1/scout.pb.h"

namespace epg = veltrum::epg::v1;
