/*
 * Declares the calls on channel sources and on proposals for them. All but one run on the shared
 * pool through unaryCall; the exception is named on the class below, and it goes through
 * unaryCallOn with its own pool. Whichever pool is used, the method returns its reactor first and
 * a worker fills in the response later.
 */
#pragma once

#include "rpc/rpc_env.h"
#include "veltrum/epg/v1/sources.grpc.pb.h"

namespace tavrel::server {

// veltrum.epg.v1.SourceService. ProbeFeed downloads, so it runs on the fetch workers.
class SourceService final : public veltrum::epg::v1::SourceService::CallbackService {
public:
    // Queued handlers hold a pointer to this object, so both it and env must outlive them.
    explicit SourceService(RpcEnv& env)
        : m_env(env)
    {
    }

    grpc::ServerUnaryReactor* ListSources(grpc::CallbackServerContext* context,
                                          const veltrum::epg::v1::ListSourcesRequest* request,
                                          veltrum::epg::v1::ListSourcesResponse* response) override;
    grpc::ServerUnaryReactor* AddSource(grpc::CallbackServerContext* context,
                                        const veltrum::epg::v1::AddSourceRequest* request,
                                        veltrum::epg::v1::Source* response) override;
    // Both this and Approve carry an expected version, so a client must know the source's version
    // before calling.
    grpc::ServerUnaryReactor* SetPrimary(grpc::CallbackServerContext* context,
                                         const veltrum::epg::v1::SetPrimaryRequest* request,
                                         veltrum::epg::v1::Source* response) override;
    grpc::ServerUnaryReactor* Approve(grpc::CallbackServerContext* context,
                                      const veltrum::epg::v1::ApproveRequest* request,
                                      veltrum::epg::v1::Source* response) override;
    // May answer busy while the other calls still go through, because its queue is separate.
    grpc::ServerUnaryReactor* ProbeFeed(grpc::CallbackServerContext* context,
                                        const veltrum::epg::v1::ProbeFeedRequest* request,
                                        veltrum::epg::v1::ProbeFeedResponse* response) override;
    grpc::ServerUnaryReactor* ListProposals(grpc::CallbackServerContext* context,
                                            const veltrum::epg::v1::ListProposalsRequest* request,
                                            veltrum::epg::v1::ListProposalsResponse* response) override;
    grpc::ServerUnaryReactor* AcceptProposal(grpc::CallbackServerContext* context,
                                             const veltrum::epg::v1::DecideProposalRequest* request,
                                             veltrum::epg::v1::Source* response) override;
    grpc::ServerUnaryReactor* DismissProposal(grpc::CallbackServerContext* context,
                                              const veltrum::epg::v1::DecideProposalRequest* request,
                                              veltrum::epg::v1::Proposal* response) override;

private:
    // Supplies both pools as well as the source and fetch desks the handlers call.
    RpcEnv& m_env;
};

}  // namespace tavrel::server
