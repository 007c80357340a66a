/*
 * Declares the gRPC service for audit listings, which keeps no state of its own beyond a reference
 * to the shared environment.
 */
#pragma once

#include "rpc/rpc_env.h"
#include "veltrum/epg/v1/audit.grpc.pb.h"

namespace tavrel::server {

// veltrum.epg.v1.AuditService.
class AuditService final : public veltrum::epg::v1::AuditService::CallbackService {
public:
    explicit AuditService(RpcEnv& env)
        : m_env(env)
    {
    }

    grpc::ServerUnaryReactor* ListAudit(grpc::CallbackServerContext* context,
                                        const veltrum::epg::v1::ListAuditRequest* request,
                                        veltrum::epg::v1::ListAuditResponse* response) override;

private:
    // Held by reference, so the environment must outlive the service.
    RpcEnv& m_env;
};

}  // namespace tavrel::server
