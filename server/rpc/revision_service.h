/*
 * Declares the handlers for the revision calls on gRPC's callback API: each returns a reactor at
 * once, and the answer follows when a pool worker finishes it. The class holds no state of its own
 * beyond the reference to the shared environment.
 */
#pragma once

#include "rpc/rpc_env.h"
#include "veltrum/epg/v1/revisions.grpc.pb.h"

namespace tavrel::server {

// veltrum.epg.v1.RevisionService.
class RevisionService final : public veltrum::epg::v1::RevisionService::CallbackService {
public:
    // Stores only the reference, so env must outlive the service and the calls still queued.
    explicit RevisionService(RpcEnv& env)
        : m_env(env)
    {
    }

    grpc::ServerUnaryReactor* ListRevisions(grpc::CallbackServerContext* context,
                                            const veltrum::epg::v1::ListRevisionsRequest* request,
                                            veltrum::epg::v1::ListRevisionsResponse* response) override;
    grpc::ServerUnaryReactor* GetDiff(grpc::CallbackServerContext* context,
                                      const veltrum::epg::v1::GetDiffRequest* request,
                                      veltrum::epg::v1::RevisionDiff* response) override;
    grpc::ServerUnaryReactor* Accept(grpc::CallbackServerContext* context,
                                     const veltrum::epg::v1::DecideRevisionRequest* request,
                                     veltrum::epg::v1::Revision* response) override;
    grpc::ServerUnaryReactor* Reject(grpc::CallbackServerContext* context,
                                     const veltrum::epg::v1::DecideRevisionRequest* request,
                                     veltrum::epg::v1::Revision* response) override;

private:
    // Handlers use it from pool threads, not from the thread that called the method.
    RpcEnv& m_env;
};

}  // namespace tavrel::server
