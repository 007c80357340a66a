#pragma once

#include <string>

#include "veltrum/epg/v1/schedule.pb.h"

// What a programme sent by a client must satisfy before it is stored.
namespace tavrel::server {

inline constexpr int64_t kMaxProgrammeSeconds = 12 * 3600;

// Throws ServiceError 3 with a sentence naming the first problem.
void checkEvent(const veltrum::epg::v1::Event& event);
// Throws ServiceError 3 when `text` is longer than `limit` characters.
void checkLength(const std::string& text, size_t limit, const std::string& what);

}  // namespace tavrel::server
