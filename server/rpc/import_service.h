/*
 * Declares the gRPC service for guide imports. A typical client calls Template, Preview and Commit
 * in turn, then ListBatches and Revert to look back or undo, but nothing in this class enforces
 * that order or remembers the previous call.
 */
#pragma once

#include "rpc/rpc_env.h"
#include "veltrum/epg/v1/imports.grpc.pb.h"

namespace tavrel::server {

// veltrum.epg.v1.ImportService.
class ImportService final : public veltrum::epg::v1::ImportService::CallbackService {
public:
    // Marked explicit so that an RpcEnv does not turn into a service by accident.
    explicit ImportService(RpcEnv& env)
        : m_env(env)
    {
    }

    grpc::ServerUnaryReactor* Template(grpc::CallbackServerContext* context,
                                       const veltrum::epg::v1::TemplateRequest* request,
                                       veltrum::epg::v1::TemplateResponse* response) override;
    grpc::ServerUnaryReactor* Preview(grpc::CallbackServerContext* context,
                                      const veltrum::epg::v1::PreviewRequest* request,
                                      veltrum::epg::v1::ImportPreview* response) override;
    // Commit and Revert both answer with an ImportBatch, so the client sees the batch as it stands
    // after the call.
    grpc::ServerUnaryReactor* Commit(grpc::CallbackServerContext* context,
                                     const veltrum::epg::v1::CommitRequest* request,
                                     veltrum::epg::v1::ImportBatch* response) override;
    grpc::ServerUnaryReactor* Revert(grpc::CallbackServerContext* context,
                                     const veltrum::epg::v1::RevertRequest* request,
                                     veltrum::epg::v1::ImportBatch* response) override;
    grpc::ServerUnaryReactor* ListBatches(grpc::CallbackServerContext* context,
                                          const veltrum::epg::v1::ListBatchesRequest* request,
                                          veltrum::epg::v1::ListBatchesResponse* response) override;

private:
    // A reference to state shared with other services; it must outlive this object.
    RpcEnv& m_env;
};

}  // namespace tavrel::server
