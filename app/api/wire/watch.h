#pragma once

// The protocol's messages for the change stream (ChangeEvent), as epg::….
#include "veltrum/epg/v1/watch.pb.h"

namespace epg = veltrum::epg::v1;
