#pragma once

// The protocol's messages for weekly patterns (Pattern, PatternRule, PatternException), as epg::….
#include "veltrum/epg/v1/patterns.pb.h"

namespace epg = veltrum::epg::v1;
