#pragma once

// The protocol's messages for CSV imports (ImportPreview, ImportRow, ImportBatch), as epg::….
#include "veltrum/epg/v1/imports.pb.h"

namespace epg = veltrum::epg::v1;
