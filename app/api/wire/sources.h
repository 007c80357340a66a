#pragma once

// The protocol's messages for feed sources and proposals (Source, Proposal, ProbeChannel), as epg::….
#include "veltrum/epg/v1/sources.pb.h"

namespace epg = veltrum::epg::v1;
