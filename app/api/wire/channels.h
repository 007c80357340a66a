#pragma once

// The protocol's messages for channels and their guide health (ChannelHealth, ChannelMode, SourceState), as epg::….
#include "veltrum/epg/v1/channels.pb.h"

namespace epg = veltrum::epg::v1;
