/*
 * Declares the gRPC callback service for watch streams; it keeps no state of its own beyond the
 * shared environment.
 */
#pragma once

#include "rpc/rpc_env.h"
#include "veltrum/epg/v1/watch.grpc.pb.h"

namespace tavrel::server {

// veltrum.epg.v1.WatchService.
class WatchService final : public veltrum::epg::v1::WatchService::CallbackService {
public:
    explicit WatchService(RpcEnv& env)
        : m_env(env)
    {
    }

    grpc::ServerWriteReactor<veltrum::epg::v1::ChangeEvent>*
    Watch(grpc::CallbackServerContext* context, const veltrum::epg::v1::WatchRequest* request) override;

private:
    // Held by reference, so the environment must outlive the service.
    RpcEnv& m_env;
};

}  // namespace tavrel::server
