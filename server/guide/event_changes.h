#pragma once

#include <string>
#include <vector>

#include "guide/write_log.h"

// Announcing many changed events at once.
namespace tavrel::server {

// Above this many, a write announces its events as one change without an id: a client
// reloads what it shows either way, and thousands of single changes would overflow the
// queue of every open change stream.
inline constexpr size_t kMaxSingleEventChanges = 500;

// One change per event in `ids`, or one change of kind UPDATED without an id when there
// are more than kMaxSingleEventChanges.
void announceEvents(WriteLog& log, veltrum::epg::v1::ChangeEventKind kind, const std::vector<std::string>& ids);

}  // namespace tavrel::server
