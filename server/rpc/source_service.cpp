/*
 * Serves the sources of channels, the probing of feeds and the decisions on proposals. The lambdas
 * pass request fields to the source desk, or to the fetch desk for a probe, and put the result in
 * the response. Rights are settled before a lambda runs, so none checks them itself, but each
 * changing call hands the caller on to the desk.
 */
#include "rpc/source_service.h"

#include "rpc/unary_call.h"

namespace epg = veltrum::epg::v1;

namespace tavrel::server {

grpc::ServerUnaryReactor* SourceService::ListSources(grpc::CallbackServerContext* context,
                                                     const epg::ListSourcesRequest* request,
                                                     epg::ListSourcesResponse* response)
{
    return unaryCall(m_env, context, "ListSources", Access::Read, request, [this, request, response](const Caller&) {
        // auto& rather than const auto& lets every source be moved into the response; a const
        // element would be copied instead.
        for (auto& s : m_env.sources.list(request->channel_id()))
            *response->add_sources() = std::move(s);
    });
}

grpc::ServerUnaryReactor* SourceService::AddSource(grpc::CallbackServerContext* context,
                                                   const epg::AddSourceRequest* request, epg::Source* response)
{
    // A new source has no earlier version to compare, so unlike SetPrimary and Approve none is
    // passed.
    return unaryCall(m_env, context, "AddSource", Access::Write, request,
                     [this, request, response](const Caller& caller) {
                         *response = m_env.sources.add(caller, request->source(), nowSeconds());
                     });
}

grpc::ServerUnaryReactor* SourceService::SetPrimary(grpc::CallbackServerContext* context,
                                                    const epg::SetPrimaryRequest* request, epg::Source* response)
{
    return unaryCall(
        m_env, context, "SetPrimary", Access::Write, request, [this, request, response](const Caller& caller) {
            *response =
                m_env.sources.setPrimary(caller, request->source_id(), request->expected_version(), nowSeconds());
        });
}

grpc::ServerUnaryReactor* SourceService::Approve(grpc::CallbackServerContext* context,
                                                 const epg::ApproveRequest* request, epg::Source* response)
{
    return unaryCall(m_env, context, "Approve", Access::Write, request,
                     [this, request, response](const Caller& caller) {
                         *response = m_env.sources.approve(caller, request->source_id(), request->use(),
                                                           request->expected_version(), nowSeconds());
                     });
}

grpc::ServerUnaryReactor* SourceService::ProbeFeed(grpc::CallbackServerContext* context,
                                                   const epg::ProbeFeedRequest* request,
                                                   epg::ProbeFeedResponse* response)
{
    // The pool is named here because a download can take long; on the shared one it would hold a
    // worker that ordinary calls need. The token check runs on the fetch worker as well, and a
    // full fetch queue is answered with RESOURCE_EXHAUSTED while the shared pool may still have
    // room. Read access is enough, and no caller is passed to probe.
    return unaryCallOn(m_env.fetchPool, m_env, context, "ProbeFeed", Access::Read, request,
                       [this, request, response](const Caller&) {
                           *response = m_env.fetches.probe(request->url(), request->kind(), nowSeconds());
                       });
}

grpc::ServerUnaryReactor* SourceService::ListProposals(grpc::CallbackServerContext* context,
                                                       const epg::ListProposalsRequest* request,
                                                       epg::ListProposalsResponse* response)
{
    return unaryCall(m_env, context, "ListProposals", Access::Read, request, [this, request, response](const Caller&) {
        for (auto& p : m_env.sources.proposals(request->channel_id(), request->include_dismissed()))
            *response->add_proposals() = std::move(p);
    });
}

grpc::ServerUnaryReactor* SourceService::AcceptProposal(grpc::CallbackServerContext* context,
                                                        const epg::DecideProposalRequest* request,
                                                        epg::Source* response)
{
    // Accepting answers with a Source, dismissing with the Proposal, though both take the same
    // request; a client can show the outcome without a second call.
    return unaryCall(m_env, context, "AcceptProposal", Access::Write, request,
                     [this, request, response](const Caller& caller) {
                         *response = m_env.sources.acceptProposal(caller, request->proposal_id(), nowSeconds());
                     });
}

grpc::ServerUnaryReactor* SourceService::DismissProposal(grpc::CallbackServerContext* context,
                                                         const epg::DecideProposalRequest* request,
                                                         epg::Proposal* response)
{
    // As in AcceptProposal, the time is taken when the worker runs, so a decision that waited in
    // the queue is dated later than its arrival.
    return unaryCall(m_env, context, "DismissProposal", Access::Write, request,
                     [this, request, response](const Caller& caller) {
                         *response = m_env.sources.dismissProposal(caller, request->proposal_id(), nowSeconds());
                     });
}

}  // namespace tavrel::server
