/*
 * Declares the calls that manage the feed catalogue and start, follow and cancel scout runs. The
 * handlers share the pool with the other services' ordinary calls, so they must stay short; the
 * long part of a run belongs to the desk's own thread.
 */
#pragma once

#include "rpc/rpc_env.h"
#include "veltrum/epg/v1/scout.grpc.pb.h"

namespace tavrel::server {

// veltrum.epg.v1.ScoutService. A run works on a thread of the scout desk, so StartScout
// answers at once with the run as it begins.
class ScoutService final : public veltrum::epg::v1::ScoutService::CallbackService {
public:
    // Only binds the reference; env, and the scout desk it refers to, must outlive the service.
    explicit ScoutService(RpcEnv& env)
        : m_env(env)
    {
    }

    grpc::ServerUnaryReactor* ListCatalog(grpc::CallbackServerContext* context,
                                          const veltrum::epg::v1::ListCatalogRequest* request,
                                          veltrum::epg::v1::ListCatalogResponse* response) override;
    grpc::ServerUnaryReactor* AddCatalogFeed(grpc::CallbackServerContext* context,
                                             const veltrum::epg::v1::AddCatalogFeedRequest* request,
                                             veltrum::epg::v1::CatalogFeed* response) override;
    // The request names the entry by id and expected version; the answer carries nothing.
    grpc::ServerUnaryReactor* RemoveCatalogFeed(grpc::CallbackServerContext* context,
                                                const veltrum::epg::v1::RemoveCatalogFeedRequest* request,
                                                veltrum::epg::v1::RemoveCatalogFeedResponse* response) override;
    // Its OK means the run was accepted, not that it has finished or found anything.
    grpc::ServerUnaryReactor* StartScout(grpc::CallbackServerContext* context,
                                         const veltrum::epg::v1::StartScoutRequest* request,
                                         veltrum::epg::v1::ScoutRun* response) override;
    grpc::ServerUnaryReactor* GetScoutRun(grpc::CallbackServerContext* context,
                                          const veltrum::epg::v1::GetScoutRunRequest* request,
                                          veltrum::epg::v1::ScoutRun* response) override;
    grpc::ServerUnaryReactor* ListScoutRuns(grpc::CallbackServerContext* context,
                                            const veltrum::epg::v1::ListScoutRunsRequest* request,
                                            veltrum::epg::v1::ListScoutRunsResponse* response) override;
    // Needs write access, while watching a run through the two calls above needs only read access.
    grpc::ServerUnaryReactor* CancelScout(grpc::CallbackServerContext* context,
                                          const veltrum::epg::v1::CancelScoutRequest* request,
                                          veltrum::epg::v1::ScoutRun* response) override;

private:
    RpcEnv& m_env;
};

}  // namespace tavrel::server
