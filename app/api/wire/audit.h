#pragma once

// The protocol's messages for the audit trail (AuditEntry, ListAuditRequest), as epg::….
#include "veltrum/epg/v1/audit.pb.h"

namespace epg = veltrum::epg::v1;
