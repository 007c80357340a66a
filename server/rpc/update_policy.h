#pragma once

#include <string>

namespace grpc {
class CallbackServerContext;
}

namespace tavrel::server {

// Update hints on every response, and the refusal of builds that are too old.
struct UpdatePolicy {
    std::string latest;  // "1.0.1+11"; empty: no header
    int minimumBuild = 0;  // 0: no header
    int refuseBelow = 0;  // 0: refuse nothing

    // Adds the hint headers; throws ServiceError 9 "app-update-required: …" for a client
    // whose "x-veltrum-app" names a build below `refuseBelow`.
    void apply(grpc::CallbackServerContext* context) const;
};

// The build number in an "x-veltrum-app" value such as "tavrel-epg/1.0.0+10", or -1.
int clientBuild(const std::string& appHeader);

}  // namespace tavrel::server
