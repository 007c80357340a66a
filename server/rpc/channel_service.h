/*
 * Declares the gRPC service for listing channels, changing their mode and fetching one on demand.
 * Methods may run at the same time on one instance, so data for a single call belongs in the
 * lambda or the response, not in a member.
 */
#pragma once

#include "rpc/rpc_env.h"
#include "veltrum/epg/v1/channels.grpc.pb.h"

namespace tavrel::server {

// veltrum.epg.v1.ChannelService.
class ChannelService final : public veltrum::epg::v1::ChannelService::CallbackService {
public:
    explicit ChannelService(RpcEnv& env)
        : m_env(env)
    {
    }

    grpc::ServerUnaryReactor* ListChannels(grpc::CallbackServerContext* context,
                                           const veltrum::epg::v1::ListChannelsRequest* request,
                                           veltrum::epg::v1::ListChannelsResponse* response) override;
    grpc::ServerUnaryReactor* SetMode(grpc::CallbackServerContext* context,
                                      const veltrum::epg::v1::SetModeRequest* request,
                                      veltrum::epg::v1::ChannelHealth* response) override;
    // Downloads, so it runs on the fetch workers.
    grpc::ServerUnaryReactor* FetchNow(grpc::CallbackServerContext* context,
                                       const veltrum::epg::v1::FetchNowRequest* request,
                                       veltrum::epg::v1::FetchNowResponse* response) override;

private:
    // Shared by concurrent calls and not owned here; it must outlive the service.
    RpcEnv& m_env;
};

}  // namespace tavrel::server
