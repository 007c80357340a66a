#pragma once

#include <string>

#include "storage/records.h"
#include "veltrum/epg/v1/audit.pb.h"

namespace tavrel::server {

class Storage;

// The audit trail in pages, newest first, with opaque tokens for the next page.
class AuditPages {
public:
    explicit AuditPages(Storage& storage)
        : m_storage(storage)
    {
    }

    veltrum::epg::v1::ListAuditResponse page(int pageSize, const std::string& pageToken, const AuditFilter& filter);

private:
    Storage& m_storage;
};

}  // namespace tavrel::server
