#pragma once

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "veltrum/epg/v1/watch.pb.h"

namespace tavrel::server {

// The events of one write (or one heartbeat), shared by every stream that gets them.
using ChangeBatch = std::vector<veltrum::epg::v1::ChangeEvent>;

// One open change stream as the hub sees it.
class Subscriber {
public:
    virtual ~Subscriber() = default;
    // Queues `batch` as one entry, however many events it holds, so one large write does
    // not fill every queue; a subscriber whose queue is full ends its stream instead.
    virtual void deliver(std::shared_ptr<const ChangeBatch> batch) = 0;
    // Ends the stream with `code` (a gRPC status code) and `message`.
    virtual void end(int code, const std::string& message) = 0;

    const std::string& tokenHash() const { return m_tokenHash; }
    // Rises with each stream opened, in the order the calls arrived.
    uint64_t openOrder() const { return m_openOrder; }
    bool wants(const std::string& objectType) const { return m_types.empty() || m_types.count(objectType); }

protected:
    std::string m_tokenHash;
    uint64_t m_openOrder = 0;
    std::set<std::string> m_types;  // empty: every type
};

}  // namespace tavrel::server
