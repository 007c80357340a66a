#pragma once

#include <string>
#include <vector>

#include "auth/caller.h"
#include "storage/records.h"
#include "veltrum/epg/v1/revisions.pb.h"

namespace tavrel::server {

class ChangeSink;
class Storage;

// Revisions of a channel's feed layer: storing a new feed as a revision with its checks,
// listing and showing them, and deciding them.
class RevisionDesk {
public:
    RevisionDesk(Storage& storage, ChangeSink& sink)
        : m_storage(storage)
        , m_sink(sink)
    {
    }

    // Stores the feed `events` of `channelId` as a revision: diffed against the feed layer,
    // checked, pending (superseding older pending ones), and accepted at once on a channel
    // in auto mode when every check passes. Nothing changed, or the same changes as the
    // newest pending revision: a revision with id 0.
    veltrum::epg::v1::Revision propose(const std::string& channelId, const std::string& sourceId,
                                       const std::string& origin, std::vector<veltrum::epg::v1::Event> events,
                                       const std::string& user, int64_t now);

    // Newest first. No channel, no status and no limit (how the console asks for its review
    // queue) lists the pending revisions; a channel or a limit without a status lists every
    // status. A limit of 0 means the default, 500.
    std::vector<veltrum::epg::v1::Revision> list(const std::string& channelId, int status, int limit);
    veltrum::epg::v1::RevisionDiff diff(int64_t id);
    veltrum::epg::v1::Revision accept(const Caller& caller, int64_t id, int64_t expectedVersion, int64_t now);
    veltrum::epg::v1::Revision reject(const Caller& caller, int64_t id, int64_t expectedVersion,
                                      const std::string& reason, int64_t now);

private:
    Storage& m_storage;
    ChangeSink& m_sink;
};

}  // namespace tavrel::server
