/*
 * Serves the listing and editing of patterns by passing each call to the pattern desk in the
 * shared environment. Listing needs read access; creating, updating and deleting need write access
 * and pass on the caller and the current time. The desk's result is copied or moved into the
 * response.
 */
#include "rpc/pattern_service.h"

#include "patterns/pattern_desk.h"
#include "rpc/unary_call.h"

namespace epg = veltrum::epg::v1;

namespace tavrel::server {

grpc::ServerUnaryReactor* PatternService::ListPatterns(grpc::CallbackServerContext* context,
                                                       const epg::ListPatternsRequest* request,
                                                       epg::ListPatternsResponse* response)
{
    return unaryCall(m_env, context, "ListPatterns", Access::Read, request, [this, request, response](const Caller&) {
        // Each pattern is moved into the response, which avoids a copy but relies on list
        // returning its own container.
        for (auto& p : m_env.patterns.list(request->channel_id()))
            *response->add_patterns() = std::move(p);
    });
}

grpc::ServerUnaryReactor* PatternService::CreatePattern(grpc::CallbackServerContext* context,
                                                        const epg::CreatePatternRequest* request,
                                                        epg::Pattern* response)
{
    // Takes no expected version, because a new pattern has no earlier state to compare with. The
    // answer is the pattern that create returns, not an echo of the request.
    return unaryCall(m_env, context, "CreatePattern", Access::Write, request,
                     [this, request, response](const Caller& caller) {
                         *response = m_env.patterns.create(caller, request->pattern(), nowSeconds());
                     });
}

grpc::ServerUnaryReactor* PatternService::UpdatePattern(grpc::CallbackServerContext* context,
                                                        const epg::UpdatePatternRequest* request,
                                                        epg::Pattern* response)
{
    // No separate id is passed, so the pattern message itself has to say which pattern is meant.
    // The expected version is left for the desk to judge.
    return unaryCall(
        m_env, context, "UpdatePattern", Access::Write, request, [this, request, response](const Caller& caller) {
            *response = m_env.patterns.update(caller, request->pattern(), request->expected_version(), nowSeconds());
        });
}

grpc::ServerUnaryReactor* PatternService::DeletePattern(grpc::CallbackServerContext* context,
                                                        const epg::DeletePatternRequest* request,
                                                        epg::DeletePatternResponse*)
{
    // The response parameter is unnamed because nothing is put into it: success is an empty
    // message. Here the id comes as its own field, along with the version the client expects.
    return unaryCall(m_env, context, "DeletePattern", Access::Write, request, [this, request](const Caller& caller) {
        m_env.patterns.remove(caller, request->id(), request->expected_version(), nowSeconds());
    });
}

}  // namespace tavrel::server
