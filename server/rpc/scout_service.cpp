/*
 * Serves the feed catalogue and the scout runs. Each call goes through unaryCall to the shared
 * pool, and its lambda translates between request messages and the scout desk. scout_desk.h is
 * included here because rpc_env.h only forward-declares ScoutDesk, which is enough to hold a
 * reference but not to call it. A run is started once, then followed with GetScoutRun or
 * ListScoutRuns and stopped with CancelScout.
 */
#include "rpc/scout_service.h"

#include "rpc/unary_call.h"
#include "scout/scout_desk.h"

namespace epg = veltrum::epg::v1;

namespace tavrel::server {

grpc::ServerUnaryReactor* ScoutService::ListCatalog(grpc::CallbackServerContext* context,
                                                    const epg::ListCatalogRequest* request,
                                                    epg::ListCatalogResponse* response)
{
    // request is not captured because catalog() takes no filter; unaryCall accepts the pointer but
    // does not use it.
    return unaryCall(m_env, context, "ListCatalog", Access::Read, request, [this, response](const Caller&) {
        for (auto& f : m_env.scout.catalog())
            *response->add_feeds() = std::move(f);
    });
}

grpc::ServerUnaryReactor* ScoutService::AddCatalogFeed(grpc::CallbackServerContext* context,
                                                       const epg::AddCatalogFeedRequest* request,
                                                       epg::CatalogFeed* response)
{
    return unaryCall(m_env, context, "AddCatalogFeed", Access::Write, request,
                     [this, request, response](const Caller& caller) {
                         // Only the four fields set below come from the client; any other field
                         // goes to the desk at its default.
                         epg::CatalogFeed feed;
                         feed.set_url(request->url());
                         feed.set_site(request->site());
                         feed.set_variant(request->variant());
                         feed.set_rank(request->rank());
                         *response = m_env.scout.addCatalogFeed(caller, std::move(feed), nowSeconds());
                     });
}

grpc::ServerUnaryReactor* ScoutService::RemoveCatalogFeed(grpc::CallbackServerContext* context,
                                                          const epg::RemoveCatalogFeedRequest* request,
                                                          epg::RemoveCatalogFeedResponse*)
{
    return unaryCall(
        m_env, context, "RemoveCatalogFeed", Access::Write, request, [this, request](const Caller& caller) {
            m_env.scout.removeCatalogFeed(caller, request->id(), request->expected_version(), nowSeconds());
        });
}

grpc::ServerUnaryReactor* ScoutService::StartScout(grpc::CallbackServerContext* context,
                                                   const epg::StartScoutRequest* request, epg::ScoutRun* response)
{
    return unaryCall(
        m_env, context, "StartScout", Access::Write, request, [this, request, response](const Caller& caller) {
            // Copies the ids from protobuf's repeated field into a plain vector, in request order.
            // The vector ends with this handler while the run goes on after it, so start must not
            // keep a reference to it. With no ids in the request the vector is empty, and start
            // decides what that means.
            const std::vector<std::string> ids(request->channel_ids().begin(), request->channel_ids().end());
            *response = m_env.scout.start(caller, ids, request->use_agent(), request->min_hours(), nowSeconds());
        });
}

grpc::ServerUnaryReactor* ScoutService::GetScoutRun(grpc::CallbackServerContext* context,
                                                    const epg::GetScoutRunRequest* request, epg::ScoutRun* response)
{
    // StartScout's answer is only the run as it began, so a client that wants its later state asks
    // here with the run's id.
    return unaryCall(m_env, context, "GetScoutRun", Access::Read, request,
                     [this, request, response](const Caller&) { *response = m_env.scout.get(request->id()); });
}

grpc::ServerUnaryReactor* ScoutService::ListScoutRuns(grpc::CallbackServerContext* context,
                                                      const epg::ListScoutRunsRequest* request,
                                                      epg::ListScoutRunsResponse* response)
{
    return unaryCall(m_env, context, "ListScoutRuns", Access::Read, request, [this, request, response](const Caller&) {
        for (auto& r : m_env.scout.list(request->limit()))
            *response->add_runs() = std::move(r);
    });
}

grpc::ServerUnaryReactor* ScoutService::CancelScout(grpc::CallbackServerContext* context,
                                                    const epg::CancelScoutRequest* request, epg::ScoutRun* response)
{
    // Passes no expected version, unlike RemoveCatalogFeed: the run is named by its id alone.
    return unaryCall(m_env, context, "CancelScout", Access::Write, request,
                     [this, request, response](const Caller& caller) {
                         *response = m_env.scout.cancel(caller, request->id(), nowSeconds());
                     });
}

}  // namespace tavrel::server
