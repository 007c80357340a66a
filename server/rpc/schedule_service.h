/*
 * Binds the schedule calls to the shared environment through gRPC's callback API. A method only
 * queues its work and returns the reactor; reading and changing the schedule happens later on a
 * pool worker, which finishes the reactor.
 */
#pragma once

#include "rpc/rpc_env.h"
#include "veltrum/epg/v1/schedule.grpc.pb.h"

namespace tavrel::server {

// veltrum.epg.v1.ScheduleService.
class ScheduleService final : public veltrum::epg::v1::ScheduleService::CallbackService {
public:
    // env is kept by reference and must live until the last queued call has finished.
    explicit ScheduleService(RpcEnv& env)
        : m_env(env)
    {
    }

    grpc::ServerUnaryReactor* GetSchedule(grpc::CallbackServerContext* context,
                                          const veltrum::epg::v1::GetScheduleRequest* request,
                                          veltrum::epg::v1::GetScheduleResponse* response) override;
    // Needs write access, as do the other three edits below; GetSchedule needs read access.
    grpc::ServerUnaryReactor* CreateEvent(grpc::CallbackServerContext* context,
                                          const veltrum::epg::v1::CreateEventRequest* request,
                                          veltrum::epg::v1::Event* response) override;
    grpc::ServerUnaryReactor* UpdateEvent(grpc::CallbackServerContext* context,
                                          const veltrum::epg::v1::UpdateEventRequest* request,
                                          veltrum::epg::v1::Event* response) override;
    grpc::ServerUnaryReactor* DeleteEvent(grpc::CallbackServerContext* context,
                                          const veltrum::epg::v1::DeleteEventRequest* request,
                                          veltrum::epg::v1::DeleteEventResponse* response) override;
    grpc::ServerUnaryReactor* SetLock(grpc::CallbackServerContext* context,
                                      const veltrum::epg::v1::SetLockRequest* request,
                                      veltrum::epg::v1::Event* response) override;

private:
    // A reference, so the service cannot be assigned, and every handler works on the same books.
    RpcEnv& m_env;
};

}  // namespace tavrel::server
