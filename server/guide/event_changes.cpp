/*
 * Logs a batch of event changes singly, or as one collective change when it is large; exactly 500
 * still go singly.
 */
#include "guide/event_changes.h"

namespace tavrel::server {

void announceEvents(WriteLog& log, veltrum::epg::v1::ChangeEventKind kind, const std::vector<std::string>& ids)
{
    if (ids.size() > kMaxSingleEventChanges) {
        log.changed(veltrum::epg::v1::CHANGE_EVENT_KIND_UPDATED, "event", "", 0);
        return;
    }
    // The version is not looked up: deletions carry 0, other kinds 1.
    for (const auto& id : ids)
        log.changed(kind, "event", id, kind == veltrum::epg::v1::CHANGE_EVENT_KIND_DELETED ? 0 : 1);
}

}  // namespace tavrel::server
