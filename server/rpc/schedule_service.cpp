/*
 * Serves reading and editing of the schedule. Reads go from the schedule book through
 * fillScheduleResponse into the answer; edits pass the caller, the request's fields and the
 * current time to the book and answer with what it returns, except a delete, which answers empty.
 * Each runs inside unaryCall, so the rights check comes before the book is touched.
 */
#include "rpc/schedule_service.h"

#include "guide/timestamps.h"
#include "rpc/schedule_response.h"
#include "rpc/unary_call.h"

namespace epg = veltrum::epg::v1;

namespace tavrel::server {

grpc::ServerUnaryReactor* ScheduleService::GetSchedule(grpc::CallbackServerContext* context,
                                                       const epg::GetScheduleRequest* request,
                                                       epg::GetScheduleResponse* response)
{
    return unaryCall(m_env, context, "GetSchedule", Access::Read, request, [this, request, response](const Caller&) {
        // Both times are checked before their seconds are used; the exception is caught by the
        // wrapper around the handler, which turns it into an InvalidArgument status.
        if (!validTimestamp(request->from()) || !validTimestamp(request->to()))
            throw ServiceError(Code::InvalidArgument, "A time in the request is out of range.");
        // Only whole seconds are passed on: a from of 100 s and 900,000,000 ns reads as 100.
        fillScheduleResponse(
            m_env.schedule.get(request->channel_id(), request->from().seconds(), request->to().seconds()), response);
    });
}

grpc::ServerUnaryReactor* ScheduleService::CreateEvent(grpc::CallbackServerContext* context,
                                                       const epg::CreateEventRequest* request, epg::Event* response)
{
    return unaryCall(m_env, context, "CreateEvent", Access::Write, request,
                     [this, request, response](const Caller& caller) {
                         *response = m_env.schedule.create(caller, request->event(), request->locked(), nowSeconds());
                     });
}

grpc::ServerUnaryReactor* ScheduleService::UpdateEvent(grpc::CallbackServerContext* context,
                                                       const epg::UpdateEventRequest* request, epg::Event* response)
{
    // No separate id is passed: the book has to find the event from request->event() itself,
    // unlike DeleteEvent and SetLock, which send an id.
    return unaryCall(m_env, context, "UpdateEvent", Access::Write, request,
                     [this, request, response](const Caller& caller) {
                         *response = m_env.schedule.update(caller, request->event(), request->expected_version(),
                                                           request->acknowledge_conflict(), nowSeconds());
                     });
}

grpc::ServerUnaryReactor* ScheduleService::DeleteEvent(grpc::CallbackServerContext* context,
                                                       const epg::DeleteEventRequest* request,
                                                       epg::DeleteEventResponse*)
{
    // Nothing to fill in: the response stays empty, and success shows only in the OK status.
    return unaryCall(m_env, context, "DeleteEvent", Access::Write, request, [this, request](const Caller& caller) {
        m_env.schedule.remove(caller, request->id(), request->expected_version(), nowSeconds());
    });
}

grpc::ServerUnaryReactor* ScheduleService::SetLock(grpc::CallbackServerContext* context,
                                                   const epg::SetLockRequest* request, epg::Event* response)
{
    return unaryCall(m_env, context, "SetLock", Access::Write, request,
                     [this, request, response](const Caller& caller) {
                         *response = m_env.schedule.setLock(caller, request->id(), request->locked(),
                                                            request->expected_version(), nowSeconds());
                     });
}

}  // namespace tavrel::server
