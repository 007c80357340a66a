/*
 * Serves the CSV import calls: get a template, preview a file, commit it, and list or revert the
 * resulting batches. The work is done by the import desk in the shared environment; these methods
 * choose the access level and move data between messages and the desk. Commit and Revert need
 * write access and pass the caller on.
 */
#include "rpc/import_service.h"

#include "imports/import_desk.h"
#include "imports/import_file.h"
#include "rpc/unary_call.h"

namespace epg = veltrum::epg::v1;

namespace tavrel::server {

grpc::ServerUnaryReactor* ImportService::Template(grpc::CallbackServerContext* context,
                                                  const epg::TemplateRequest* request, epg::TemplateResponse* response)
{
    // Needs only the response, since importTemplate is a free function and uses nothing from the
    // environment.
    return unaryCall(m_env, context, "Template", Access::Read, request,
                     [response](const Caller&) { response->set_csv(importTemplate()); });
}

grpc::ServerUnaryReactor* ImportService::Preview(grpc::CallbackServerContext* context,
                                                 const epg::PreviewRequest* request, epg::ImportPreview* response)
{
    // Read access is enough, and neither the caller nor the time is passed on.
    return unaryCall(m_env, context, "Preview", Access::Read, request, [this, request, response](const Caller&) {
        *response = m_env.imports.preview(request->file_name(), request->csv());
    });
}

grpc::ServerUnaryReactor* ImportService::Commit(grpc::CallbackServerContext* context, const epg::CommitRequest* request,
                                                epg::ImportBatch* response)
{
    // The client sends the whole CSV again, along with the SHA-256 it expects, so this method does
    // not depend on an earlier Preview call. The hash is handed to the desk and not compared here.
    return unaryCall(m_env, context, "Commit", Access::Write, request, [this, request, response](const Caller& caller) {
        *response = m_env.imports.commit(caller, request->file_name(), request->csv(), request->expected_sha256(),
                                         nowSeconds());
    });
}

grpc::ServerUnaryReactor* ImportService::Revert(grpc::CallbackServerContext* context, const epg::RevertRequest* request,
                                                epg::ImportBatch* response)
{
    return unaryCall(m_env, context, "Revert", Access::Write, request, [this, request, response](const Caller& caller) {
        *response = m_env.imports.revert(caller, request->batch_id(), request->expected_version(), nowSeconds());
    });
}

grpc::ServerUnaryReactor* ImportService::ListBatches(grpc::CallbackServerContext* context,
                                                     const epg::ListBatchesRequest* request,
                                                     epg::ListBatchesResponse* response)
{
    return unaryCall(m_env, context, "ListBatches", Access::Read, request, [this, request, response](const Caller&) {
        // The limit goes through as sent, so list has to deal with zero or very large values.
        for (auto& b : m_env.imports.list(request->limit()))
            *response->add_batches() = std::move(b);
    });
}

}  // namespace tavrel::server
