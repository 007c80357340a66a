#pragma once

#include <cstdint>
#include <vector>

#include "veltrum/epg/v1/revisions.pb.h"

namespace tavrel::server {

// What a new feed would change in the feed layer. A programme keeps its identity while its
// start is unchanged: same start and same content is no change, same start and other
// content is a change, anything else is added or removed.
struct FeedDiff {
    veltrum::epg::v1::RevisionDiff diff;  // added, changed, removed; no revision
    double changedFraction24h = 0;  // of the 24 hours from `now`
};

// `current` is the feed layer within the feed's window, `proposed` the new feed.
FeedDiff diffFeed(const std::vector<veltrum::epg::v1::Event>& current,
                  const std::vector<veltrum::epg::v1::Event>& proposed, int64_t now);

// True when two programmes say the same (ids, layers, versions and flags aside).
bool sameContent(const veltrum::epg::v1::Event& a, const veltrum::epg::v1::Event& b);

// True when two diffs make the same programmes: the same added, the same feed programmes
// changed into the same content, the same removed.
bool sameChanges(const veltrum::epg::v1::RevisionDiff& a, const veltrum::epg::v1::RevisionDiff& b);

}  // namespace tavrel::server
