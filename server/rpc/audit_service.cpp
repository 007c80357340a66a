/*
 * Answers audit listing calls by turning the request into a filter and returning one page from the
 * shared audit store.
 */
#include "rpc/audit_service.h"

#include "rpc/unary_call.h"

namespace epg = veltrum::epg::v1;

namespace tavrel::server {

grpc::ServerUnaryReactor* AuditService::ListAudit(grpc::CallbackServerContext* context,
                                                  const epg::ListAuditRequest* request,
                                                  epg::ListAuditResponse* response)
{
    return unaryCall(m_env, context, "ListAudit", Access::Read, request, [this, request, response](const Caller&) {
        // Filled by position, so the order must match the fields of AuditFilter.
        AuditFilter filter{request->user(), request->object_type(), request->object_id()};
        *response = m_env.audit.page(request->page_size(), request->page_token(), filter);
    });
}

}  // namespace tavrel::server
