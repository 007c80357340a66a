/*
 * Answers the revision calls by handing each one to unaryCall, which queues it on the shared pool,
 * checks the token and the access level, and only then runs the lambda given here. The lambda asks
 * the revision desk and fills the response; a ServiceError thrown there becomes the call's status.
 */
#include "rpc/revision_service.h"

#include "rpc/unary_call.h"

namespace epg = veltrum::epg::v1;

namespace tavrel::server {

grpc::ServerUnaryReactor* RevisionService::ListRevisions(grpc::CallbackServerContext* context,
                                                         const epg::ListRevisionsRequest* request,
                                                         epg::ListRevisionsResponse* response)
{
    // The lambda runs after this method has returned, so it captures the pointers themselves, not
    // references to the parameters.
    return unaryCall(m_env, context, "ListRevisions", Access::Read, request, [this, request, response](const Caller&) {
        for (auto& r : m_env.revisions.list(request->channel_id(), request->status(), request->limit()))
            *response->add_revisions() = std::move(r);
    });
}

grpc::ServerUnaryReactor* RevisionService::GetDiff(grpc::CallbackServerContext* context,
                                                   const epg::GetDiffRequest* request, epg::RevisionDiff* response)
{
    return unaryCall(m_env, context, "GetDiff", Access::Read, request, [this, request, response](const Caller&) {
        *response = m_env.revisions.diff(request->revision_id());
    });
}

grpc::ServerUnaryReactor* RevisionService::Accept(grpc::CallbackServerContext* context,
                                                  const epg::DecideRevisionRequest* request, epg::Revision* response)
{
    // nowSeconds() is read when a worker runs the decision, not when the call arrived, so time in
    // the queue counts.
    return unaryCall(m_env, context, "Accept", Access::Write, request, [this, request, response](const Caller& caller) {
        *response = m_env.revisions.accept(caller, request->revision_id(), request->expected_version(), nowSeconds());
    });
}

// Shares its request type with Accept, but only this one passes the reason on.
grpc::ServerUnaryReactor* RevisionService::Reject(grpc::CallbackServerContext* context,
                                                  const epg::DecideRevisionRequest* request, epg::Revision* response)
{
    return unaryCall(m_env, context, "Reject", Access::Write, request, [this, request, response](const Caller& caller) {
        *response = m_env.revisions.reject(caller, request->revision_id(), request->expected_version(),
                                           request->reason(), nowSeconds());
    });
}

}  // namespace tavrel::server
