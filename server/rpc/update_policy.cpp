/*
 * Adds update hints to the response metadata, then refuses clients whose build is below a set
 * limit.
 */
#include "rpc/update_policy.h"

#include <grpcpp/grpcpp.h>

#include <charconv>

#include "service_error.h"

namespace tavrel::server {

// The build is the number after the last plus: 1.4.0+27 gives 27, while 1.4.0+27b or 1.4.0+ gives
// -1.
int clientBuild(const std::string& app)
{
    const auto plus = app.rfind('+');
    if (plus == std::string::npos || plus + 1 >= app.size())
        return -1;
    int build = -1;
    const char* begin = app.data() + plus + 1;
    const char* end = app.data() + app.size();
    auto [p, ec] = std::from_chars(begin, end, build);
    return (ec == std::errc() && p == end && build >= 0) ? build : -1;
}

void UpdatePolicy::apply(grpc::CallbackServerContext* context) const
{
    // Added before the refusal below can throw, so a refused client gets the hints too.
    if (!latest.empty())
        context->AddInitialMetadata("x-veltrum-app-latest", latest);
    if (minimumBuild > 0)
        context->AddInitialMetadata("x-veltrum-app-minimum", std::to_string(minimumBuild));
    if (refuseBelow <= 0)
        return;
    const auto& headers = context->client_metadata();
    const auto it = headers.find("x-veltrum-app");
    if (it == headers.end())
        return;
    const int build = clientBuild(std::string(it->second.data(), it->second.size()));
    // With refuseBelow at 30, build 29 is refused and 30 passes; -1 passes too.
    if (build >= 0 && build < refuseBelow)
        throw ServiceError(Code::FailedPrecondition,
                           "app-update-required: This version of Tavrel EPG is too old for this server. "
                           "Install the update to carry on.");
}

}  // namespace tavrel::server
