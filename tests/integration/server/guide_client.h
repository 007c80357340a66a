/*
 * Declares a thin test client that holds a token and one stub for each of four EPG services. The
 * calls are synchronous and report failure only through the returned grpc::Status. Arguments named
 * expectedVersion are passed on for the server to judge.
 */
#pragma once

#include <grpcpp/grpcpp.h>

#include <memory>
#include <string>

#include "veltrum/epg/v1/audit.grpc.pb.h"
#include "veltrum/epg/v1/channels.grpc.pb.h"
#include "veltrum/epg/v1/revisions.grpc.pb.h"
#include "veltrum/epg/v1/schedule.grpc.pb.h"

namespace tavrel::test {

// Short calls to the schedule, revision and audit services for the integration tests.
class GuideClient {
public:
    // Every later call is made as the owner of this token; use a second client to act as another
    // user.
    GuideClient(std::shared_ptr<grpc::Channel> channel, std::string token);

    veltrum::epg::v1::Event programme(const std::string& channelId, int64_t start, int64_t end,
                                      const std::string& title) const;

    // out may be left null here and in update(), accept() and setMode(); the reply is then
    // discarded.
    grpc::Status create(const veltrum::epg::v1::Event& event, bool locked, veltrum::epg::v1::Event* out = nullptr);
    grpc::Status update(const veltrum::epg::v1::Event& event, int64_t expectedVersion, bool acknowledge = false,
                        veltrum::epg::v1::Event* out = nullptr);
    grpc::Status remove(const std::string& id, int64_t expectedVersion);
    grpc::Status setLock(const std::string& id, bool locked, int64_t expectedVersion);
    // from and to are Unix seconds, and out is required.
    grpc::Status schedule(const std::string& channelId, int64_t from, int64_t to,
                          veltrum::epg::v1::GetScheduleResponse* out);
    grpc::Status revisions(const veltrum::epg::v1::ListRevisionsRequest& request,
                           veltrum::epg::v1::ListRevisionsResponse* out);
    grpc::Status diff(int64_t id, veltrum::epg::v1::RevisionDiff* out);
    grpc::Status accept(int64_t id, int64_t expectedVersion, veltrum::epg::v1::Revision* out = nullptr);
    grpc::Status reject(int64_t id, int64_t expectedVersion, const std::string& reason);
    grpc::Status audit(const veltrum::epg::v1::ListAuditRequest& request, veltrum::epg::v1::ListAuditResponse* out);
    grpc::Status setMode(const std::string& id, int mode, int64_t expectedVersion,
                         veltrum::epg::v1::ChannelHealth* out = nullptr);

private:
    // Gives one context for one call, with the token and deadline already set by authorize().
    std::unique_ptr<grpc::ClientContext> context() const;

    std::string m_token;
    // Each stub keeps the channel alive through its own shared pointer.
    std::unique_ptr<veltrum::epg::v1::ScheduleService::Stub> m_schedule;
    std::unique_ptr<veltrum::epg::v1::RevisionService::Stub> m_revisions;
    std::unique_ptr<veltrum::epg::v1::AuditService::Stub> m_audit;
    std::unique_ptr<veltrum::epg::v1::ChannelService::Stub> m_channels;
};

}  // namespace tavrel::test
