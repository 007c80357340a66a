/*
 * Serves the channel calls by passing them to the channel and fetch parts of the shared
 * environment. Each method names its access level and hands a lambda to a call wrapper; the lambda
 * does the work and fills the response.
 */
#include "rpc/channel_service.h"

#include "rpc/unary_call.h"

namespace epg = veltrum::epg::v1;

namespace tavrel::server {

grpc::ServerUnaryReactor* ChannelService::ListChannels(grpc::CallbackServerContext* context,
                                                       const epg::ListChannelsRequest* request,
                                                       epg::ListChannelsResponse* response)
{
    return unaryCall(m_env, context, "ListChannels", Access::Read, request, [this, response](const Caller&) {
        // Entries are moved out, so list must return a container of its own; a reference to shared
        // data would be left emptied.
        for (auto& c : m_env.channels.list(nowSeconds()))
            *response->add_channels() = std::move(c);
    });
}

grpc::ServerUnaryReactor* ChannelService::SetMode(grpc::CallbackServerContext* context,
                                                  const epg::SetModeRequest* request, epg::ChannelHealth* response)
{
    // The expected version is only passed along. Nothing here compares it, so any check for a
    // stale edit belongs in setMode.
    return unaryCall(m_env, context, "SetMode", Access::Write, request,
                     [this, request, response](const Caller& caller) {
                         *response = m_env.channels.setMode(caller, request->id(), request->mode(),
                                                            request->expected_version(), nowSeconds());
                     });
}

grpc::ServerUnaryReactor* ChannelService::FetchNow(grpc::CallbackServerContext* context,
                                                   const epg::FetchNowRequest* request, epg::FetchNowResponse* response)
{
    // Uses unaryCallOn to choose the pool, unlike the calls above. Only the user name goes to the
    // fetch, not the whole caller.
    return unaryCallOn(m_env.fetchPool, m_env, context, "FetchNow", Access::Write, request,
                       [this, request, response](const Caller& caller) {
                           *response->mutable_revision() =
                               m_env.fetches.fetchChannel(request->channel_id(), caller.user, nowSeconds());
                       });
}

}  // namespace tavrel::server
