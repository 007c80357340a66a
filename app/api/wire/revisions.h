#pragma once

// The protocol's messages for feed revisions and their diffs (Revision, RevisionDiff, CheckResult), as epg::….
#include "veltrum/epg/v1/revisions.pb.h"

namespace epg = veltrum::epg::v1;
