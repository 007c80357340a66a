/*
 * Holds the parts of serving a call that need no template: reading the token, checking rights and
 * translating errors.
 */
#include "rpc/unary_call.h"

namespace tavrel::server {

std::string authorizationOf(grpc::CallbackServerContext* context)
{
    const auto& headers = context->client_metadata();
    const auto it = headers.find("authorization");
    // The metadata value is not null-terminated, so its length is passed along.
    return it == headers.end() ? std::string() : std::string(it->second.data(), it->second.size());
}

void checkAccess(Access access, const Caller& caller)
{
    if (access == Access::Read && caller.roles.empty())
        throw ServiceError(Code::PermissionDenied, "You have no role in the console.");
    if (access == Access::Write && !caller.canWrite())
        throw ServiceError(Code::PermissionDenied, "Your role cannot change the guide.");
}

grpc::Status toStatus(const ServiceError& error)
{
    // Cast by number, so Code must keep gRPC's numbering.
    return grpc::Status(grpc::StatusCode(int(error.code())), error.what());
}

}  // namespace tavrel::server
