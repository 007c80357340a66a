/*
 * Stamps audit entries and change events with the write's one user and time. audit appends to the
 * transaction at once. changed only collects, until takeChanges hands the list over.
 */
#include "guide/write_log.h"

#include "storage/storage.h"

namespace tavrel::server {

void WriteLog::audit(const std::string& action, const std::string& objectType, const std::string& objectId,
                     const nlohmann::json& detail)
{
    veltrum::epg::v1::AuditEntry entry;
    entry.mutable_time()->set_seconds(m_now);
    entry.set_user(m_user);
    entry.set_action(action);
    entry.set_object_type(objectType);
    entry.set_object_id(objectId);
    // dump throws on text that is not UTF-8, before this entry is appended.
    entry.set_detail_json(detail.dump());
    m_tx.appendAudit(entry);
}

void WriteLog::changed(veltrum::epg::v1::ChangeEventKind kind, const std::string& objectType,
                       const std::string& objectId, int64_t version)
{
    m_changes.push_back({kind, objectType, objectId, version, m_user, m_now});
}

}  // namespace tavrel::server
