// One open change stream as the hub sees it.
#pragma once

#include <set>
#include <string>

#include "veltrum/epg/v1/watch.pb.h"

namespace tavrel::server {

class Subscriber {
public:
    virtual ~Subscriber() = default;
    // Queues `event`; a subscriber whose queue is full ends its stream instead.
    virtual void deliver(const veltrum::epg::v1::ChangeEvent& event) = 0;
    // Ends the stream with `code` (a gRPC status code) and `message`.
    virtual void end(int code, const std::string& message) = 0;

    const std::string& tokenHash() const { return m_tokenHash; }
    bool wants(const std::string& objectType) const { return m_types.empty() || m_types.count(objectType); }

protected:
    std::string m_tokenHash;
    std::set<std::string> m_types;  // empty: every type
};

}  // namespace tavrel::server
