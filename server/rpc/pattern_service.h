/*
 * Declares the gRPC service for patterns. It adds no state to the generated base class except a
 * reference to the shared environment, so one instance can serve many calls at once.
 */
#pragma once

#include "rpc/rpc_env.h"
#include "veltrum/epg/v1/patterns.grpc.pb.h"

namespace tavrel::server {

// veltrum.epg.v1.PatternService.
class PatternService final : public veltrum::epg::v1::PatternService::CallbackService {
public:
    explicit PatternService(RpcEnv& env)
        : m_env(env)
    {
    }

    grpc::ServerUnaryReactor* ListPatterns(grpc::CallbackServerContext* context,
                                           const veltrum::epg::v1::ListPatternsRequest* request,
                                           veltrum::epg::v1::ListPatternsResponse* response) override;
    // Create and update return the resulting Pattern, so a client can replace its own copy without
    // listing again.
    grpc::ServerUnaryReactor* CreatePattern(grpc::CallbackServerContext* context,
                                            const veltrum::epg::v1::CreatePatternRequest* request,
                                            veltrum::epg::v1::Pattern* response) override;
    grpc::ServerUnaryReactor* UpdatePattern(grpc::CallbackServerContext* context,
                                            const veltrum::epg::v1::UpdatePatternRequest* request,
                                            veltrum::epg::v1::Pattern* response) override;
    grpc::ServerUnaryReactor* DeletePattern(grpc::CallbackServerContext* context,
                                            const veltrum::epg::v1::DeletePatternRequest* request,
                                            veltrum::epg::v1::DeletePatternResponse* response) override;

private:
    // Must stay valid as long as calls can arrive, since the lambdas reach it through this object.
    RpcEnv& m_env;
};

}  // namespace tavrel::server
