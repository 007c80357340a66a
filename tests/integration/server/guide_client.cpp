/*
 * Wraps blocking gRPC calls to the schedule, revision, audit and channel services so that a test
 * can make one in a single line. Four stubs share the channel given to the constructor, and a call
 * takes a new context from context(), which carries the token and a deadline. The gRPC status goes
 * back to the caller unchanged, so tests can check refusals as well as successes.
 */
#include "guide_client.h"

#include "test_server.h"

namespace epg = veltrum::epg::v1;

namespace tavrel::test {

GuideClient::GuideClient(std::shared_ptr<grpc::Channel> channel, std::string token)
    : m_token(std::move(token))
    , m_schedule(epg::ScheduleService::NewStub(channel))
    , m_revisions(epg::RevisionService::NewStub(channel))
    , m_audit(epg::AuditService::NewStub(channel))
    , m_channels(epg::ChannelService::NewStub(channel))
{
}

// A ClientContext serves one call only and cannot be copied or moved, so a new one is made on the
// heap each time. In calls such as CreateEvent(context().get(), ...) the temporary lives until the
// end of the full expression, which covers the whole blocking call.
std::unique_ptr<grpc::ClientContext> GuideClient::context() const
{
    auto ctx = std::make_unique<grpc::ClientContext>();
    authorize(*ctx, m_token);
    return ctx;
}

// Builds the message locally and sends nothing. Times are whole Unix seconds, and the title is
// stored under the language key "en" only. No id is set here.
epg::Event GuideClient::programme(const std::string& channelId, int64_t start, int64_t end,
                                  const std::string& title) const
{
    epg::Event e;
    e.set_channel_id(channelId);
    *e.mutable_start() = ts(start);
    *e.mutable_end() = ts(end);
    (*e.mutable_title())["en"] = title;
    return e;
}

grpc::Status GuideClient::create(const epg::Event& event, bool locked, epg::Event* out)
{
    epg::CreateEventRequest req;
    *req.mutable_event() = event;
    req.set_locked(locked);
    epg::Event resp;
    auto status = m_schedule->CreateEvent(context().get(), req, &resp);
    // The response is copied whatever the status is, so check the status before using *out.
    if (out)
        *out = resp;
    return status;
}

grpc::Status GuideClient::update(const epg::Event& event, int64_t expectedVersion, bool acknowledge, epg::Event* out)
{
    epg::UpdateEventRequest req;
    *req.mutable_event() = event;
    req.set_expected_version(expectedVersion);
    // With the default of false the caller does not acknowledge a conflict; the flag is sent as
    // given.
    req.set_acknowledge_conflict(acknowledge);
    epg::Event resp;
    auto status = m_schedule->UpdateEvent(context().get(), req, &resp);
    if (out)
        *out = resp;
    return status;
}

grpc::Status GuideClient::remove(const std::string& id, int64_t expectedVersion)
{
    epg::DeleteEventRequest req;
    req.set_id(id);
    req.set_expected_version(expectedVersion);
    epg::DeleteEventResponse resp;
    return m_schedule->DeleteEvent(context().get(), req, &resp);
}

// The event in the response is dropped; only the status comes back.
grpc::Status GuideClient::setLock(const std::string& id, bool locked, int64_t expectedVersion)
{
    epg::SetLockRequest req;
    req.set_id(id);
    req.set_locked(locked);
    req.set_expected_version(expectedVersion);
    epg::Event resp;
    return m_schedule->SetLock(context().get(), req, &resp);
}

grpc::Status GuideClient::schedule(const std::string& channelId, int64_t from, int64_t to,
                                   epg::GetScheduleResponse* out)
{
    epg::GetScheduleRequest req;
    req.set_channel_id(channelId);
    *req.mutable_from() = ts(from);
    *req.mutable_to() = ts(to);
    // The stub writes straight into out, so unlike in create() it must not be null. The same holds
    // for revisions(), diff() and audit().
    return m_schedule->GetSchedule(context().get(), req, out);
}

grpc::Status GuideClient::revisions(const epg::ListRevisionsRequest& request, epg::ListRevisionsResponse* out)
{
    return m_revisions->ListRevisions(context().get(), request, out);
}

grpc::Status GuideClient::diff(int64_t id, epg::RevisionDiff* out)
{
    epg::GetDiffRequest req;
    req.set_revision_id(id);
    return m_revisions->GetDiff(context().get(), req, out);
}

grpc::Status GuideClient::accept(int64_t id, int64_t expectedVersion, epg::Revision* out)
{
    epg::DecideRevisionRequest req;
    req.set_revision_id(id);
    req.set_expected_version(expectedVersion);
    epg::Revision resp;
    auto status = m_revisions->Accept(context().get(), req, &resp);
    if (out)
        *out = resp;
    return status;
}

// Uses the same request type as accept(), with the reason added.
grpc::Status GuideClient::reject(int64_t id, int64_t expectedVersion, const std::string& reason)
{
    epg::DecideRevisionRequest req;
    req.set_revision_id(id);
    req.set_expected_version(expectedVersion);
    req.set_reason(reason);
    epg::Revision resp;
    return m_revisions->Reject(context().get(), req, &resp);
}

grpc::Status GuideClient::audit(const epg::ListAuditRequest& request, epg::ListAuditResponse* out)
{
    return m_audit->ListAudit(context().get(), request, out);
}

grpc::Status GuideClient::setMode(const std::string& id, int mode, int64_t expectedVersion, epg::ChannelHealth* out)
{
    epg::SetModeRequest req;
    req.set_id(id);
    // The int is cast without a range check, so a test can pass a number that has no named mode.
    req.set_mode(epg::ChannelMode(mode));
    req.set_expected_version(expectedVersion);
    epg::ChannelHealth resp;
    auto status = m_channels->SetMode(context().get(), req, &resp);
    if (out)
        *out = resp;
    return status;
}

}  // namespace tavrel::test
