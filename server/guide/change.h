#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "veltrum/epg/v1/watch.pb.h"

namespace tavrel::server {

// One changed object, announced on the change stream after its transaction commits.
struct Change {
    veltrum::epg::v1::ChangeEventKind kind = veltrum::epg::v1::CHANGE_EVENT_KIND_UPDATED;
    std::string objectType;
    std::string objectId;
    int64_t version = 0;
    std::string user;
    int64_t time = 0;
};

class ChangeSink {
public:
    virtual ~ChangeSink() = default;
    virtual void publish(const std::vector<Change>& changes) = 0;
};

}  // namespace tavrel::server
