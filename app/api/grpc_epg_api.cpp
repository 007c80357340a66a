/*
 * Implements the server operations as coroutines over gRPC's callback stubs, with one channel for
 * the console's AuthService and one for the EPG services. An operation fills a request and awaits
 * unary(), which runs send() inside attempt(); send() takes a context from the shared Core, sets
 * the deadline and starts the call. Failures return through unary(), where an unauthenticated
 * status may report the session as expired before the ApiError is thrown on. Calls and watch
 * streams hold the Core and not the facade, so close() can cancel them and drop the stubs while
 * they still finish.
 */
#include "api/grpc_epg_api.h"

#include <algorithm>
#include <vector>

#include <google/protobuf/repeated_field.h>
#include <grpcpp/channel.h>
#include <grpcpp/client_context.h>

#include "api/attempt.h"
#include "api/channels.h"
#include "api/checked_metadata.h"
#include "api/grpc_watch_stream.h"
#include "api/unary_call.h"
#include "util/int64.h"
#include "util/std_string.h"
#include "veltrum/console/v1/auth.grpc.pb.h"
#include "veltrum/epg/v1/audit.grpc.pb.h"
#include "veltrum/epg/v1/channels.grpc.pb.h"
#include "veltrum/epg/v1/imports.grpc.pb.h"
#include "veltrum/epg/v1/patterns.grpc.pb.h"
#include "veltrum/epg/v1/revisions.grpc.pb.h"
#include "veltrum/epg/v1/schedule.grpc.pb.h"
#include "veltrum/epg/v1/scout.grpc.pb.h"
#include "veltrum/epg/v1/sources.grpc.pb.h"
#include "veltrum/epg/v1/watch.grpc.pb.h"

namespace {

// Names one of the durations in ApiDeadlines; deadlineOf() turns it into a time span when the call
// is sent.
enum class Deadline { Standard, Sources, Imports };

}  // namespace

// Everything a call in flight needs, shared by the facade and those calls, so that calls
// finish cleanly (with a failure) even after the facade is gone. UI thread only, except
// that gRPC threads drop their references to the contexts.
struct GrpcEpgApi::Core {
    // May be empty, which noteFailure() tests. It can run more than once: several calls in flight
    // that fail with status 16 each report it while a token is set.
    std::function<void()> onExpired;
    // Empty means signed out: calls then go without an authorization header, and a status 16 does
    // not count as an expired session.
    std::optional<QString> token;
    ApiDeadlines deadlines;
    // Set by close() and never cleared, so a closed facade cannot be opened again.
    bool closed = false;
    // Weak references, so that this list does not keep the context of a finished call alive.
    std::vector<std::weak_ptr<grpc::ClientContext>> inFlight;

    // Service clients, made once in this order; the first uses the console channel.
    std::unique_ptr<console::AuthService::Stub> auth;
    std::unique_ptr<epg::ChannelService::Stub> channels;
    std::unique_ptr<epg::ScheduleService::Stub> schedule;
    std::unique_ptr<epg::RevisionService::Stub> revisions;
    std::unique_ptr<epg::ImportService::Stub> imports;
    std::unique_ptr<epg::PatternService::Stub> patterns;
    std::unique_ptr<epg::SourceService::Stub> sources;
    std::unique_ptr<epg::AuditService::Stub> audit;
    std::unique_ptr<epg::ScoutService::Stub> scout;
    std::unique_ptr<epg::WatchService::Stub> watch;

    // Standard leaves the switch so that the function also returns a value after it, which covers
    // an argument outside the enumerators.
    std::chrono::milliseconds deadlineOf(Deadline which) const
    {
        switch (which) {
        case Deadline::Sources:
            return deadlines.sources;
        case Deadline::Imports:
            return deadlines.imports;
        case Deadline::Standard:
            break;
        }
        return deadlines.standard;
    }

    // A context for a new call: the bearer token as it is now, registered so that close()
    // can cancel the call. Throws ApiError when the facade is closed or the token unusable.
    std::shared_ptr<grpc::ClientContext> newContext(bool sendToken)
    {
        // This has to come before any use of a stub, because close() leaves the stubs null. The
        // code is cancelled and not unauthenticated, so noteFailure() does not take a closed
        // facade for an expired session.
        if (closed)
            throw ApiError(StatusCode::cancelled, QStringLiteral("This connection was closed."));
        auto context = std::make_shared<grpc::ClientContext>();
        // The header goes on before the context is registered, so a refused token leaves no entry
        // in inFlight.
        if (sendToken && token)
            addBearerToken(*context, *token);
        // Sweeping at each new call keeps the list from growing: it holds the live calls and those
        // that ended since the last sweep.
        std::erase_if(inFlight, [](const auto& weak) { return weak.expired(); });
        inFlight.push_back(context);
        return context;
    }

    // A status 16 ends the session, except for a login and before there is a token.
    void noteFailure(const ApiError& error, bool isLogin) const
    {
        // A login refused with 16 concerns its caller only, and without a token there is no
        // session to end. An unusable token also arrives here as 16, raised by addBearerToken(),
        // so it ends the session without a request having been sent.
        if (error.is(StatusCode::unauthenticated) && !isLogin && token && onExpired)
            onExpired();
    }
};

namespace {

using Core = GrpcEpgApi::Core;
using Done = std::function<void(grpc::Status)>;

// One call on the wire: deadline and token at the start. `method` starts the call on one of
// the core's service clients.
template <typename Response, typename Request, typename Method>
QCoro::Task<Response> send(std::shared_ptr<Core> core, Deadline deadline, Request request, Method method, bool isLogin)
{
    // An exception from newContext() is raised inside the coroutine, so a closed facade shows as a
    // failed task and not as a throw at the place of the call.
    std::shared_ptr<grpc::ClientContext> context = core->newContext(!isLogin);
    // gRPC takes the deadline as a point in time, so time spent on connecting counts against it
    // too.
    context->set_deadline(std::chrono::system_clock::now() + core->deadlineOf(deadline));
    // gRPC takes the request by pointer and needs it until the call is done, so it lives on the
    // heap, shared by this frame and the function that starts the call.
    auto sent = std::make_shared<Request>(std::move(request));
    // A named awaiter: g++ 12 may destroy temporaries of a co_await operand twice.
    UnaryCall<Response> call(context, [core, sent, method](grpc::ClientContext* ctx, Response* response, Done done) {
        method(*core, ctx, sent.get(), response, std::move(done));
    });
    Response response = co_await call;
    co_return response;
}

// One unary call with the facade's rules: every failure becomes an ApiError, and a status
// 16 may end the session.
template <typename Response, typename Request, typename Method>
QCoro::Task<Response> unary(std::shared_ptr<Core> core, Deadline deadline, Request request, Method method,
                            bool isLogin = false)
{
    // core is copied into send() and not moved, because noteFailure() needs it after the await.
    QCoro::Task<Attempt<Response>> attempted =
        attempt(send<Response>(core, deadline, std::move(request), std::move(method), isLogin));
    Attempt<Response> outcome = co_await std::move(attempted);
    if (outcome.error) {
        // The session's owner hears of the expiry before the caller sees the error. This frame's
        // reference to the Core keeps onExpired alive even if the handler destroys the facade.
        core->noteFailure(*outcome.error, isLogin);
        throw std::move(*outcome.error);
    }
    // attempt() leaves either an error or a value, so without an error the optional is filled.
    co_return std::move(*outcome.value);
}

// Makes the `method` argument of unary() from a Core member and a stub method. RPC(channels,
// SetMode), for example, calls core.channels->async()->SetMode(ctx, request, response, done). The
// lambda is generic, so the message types come from send(), and it captures nothing, so the stub
// is looked up only when the call starts.
#define RPC(client, Method)                                                                                            \
    [](Core& core, grpc::ClientContext* ctx, const auto* request, auto* response, Done done) {                         \
        core.client->async()->Method(ctx, request, response, std::move(done));                                         \
    }

// Copies the items, so the list stays valid after the response it came from is destroyed with the
// coroutine's frame. An empty field gives an empty list.
template <typename T>
QList<T> toList(const google::protobuf::RepeatedPtrField<T>& items)
{
    return QList<T>(items.begin(), items.end());
}

}  // namespace

// The stubs share ownership of their channel, so the local channel pointers may end with the
// constructor. No token is set yet: calls made before setToken() carry no authorization header.
GrpcEpgApi::GrpcEpgApi(QByteArray ca, std::function<void()> onExpired, Endpoint console, Endpoint epg,
                       ApiDeadlines deadlines)
    : m_core(std::make_shared<Core>())
{
    m_core->onExpired = std::move(onExpired);
    m_core->deadlines = deadlines;
    const std::shared_ptr<grpc::Channel> consoleChannel = createChannel(console, ca);
    const std::shared_ptr<grpc::Channel> epgChannel = createChannel(epg, ca);
    m_core->auth = console::AuthService::NewStub(consoleChannel);
    m_core->channels = epg::ChannelService::NewStub(epgChannel);
    m_core->schedule = epg::ScheduleService::NewStub(epgChannel);
    m_core->revisions = epg::RevisionService::NewStub(epgChannel);
    m_core->imports = epg::ImportService::NewStub(epgChannel);
    m_core->patterns = epg::PatternService::NewStub(epgChannel);
    m_core->sources = epg::SourceService::NewStub(epgChannel);
    m_core->audit = epg::AuditService::NewStub(epgChannel);
    m_core->scout = epg::ScoutService::NewStub(epgChannel);
    m_core->watch = epg::WatchService::NewStub(epgChannel);
}

// Calls still in flight are cancelled and not waited for; they hold the Core themselves, so it may
// outlive this object.
GrpcEpgApi::~GrpcEpgApi()
{
    close();
}

SessionApiFactory GrpcEpgApi::factory(QByteArray ca, Endpoint console, Endpoint epg)
{
    // The captures are copies, so the factory can be kept and called repeatedly. Each call makes a
    // separate facade with its own Core and channels, no token and the default deadlines.
    return [ca, console, epg](std::function<void()> onExpired) -> std::unique_ptr<SessionApi> {
        return std::make_unique<GrpcEpgApi>(ca, std::move(onExpired), console, epg);
    };
}

// Affects calls started afterwards; a context that already exists keeps its header. noteFailure()
// reads the token when a failure arrives, so clearing it also stops calls still in flight from
// reporting an expired session.
void GrpcEpgApi::setToken(std::optional<QString> token)
{
    m_core->token = std::move(token);
}

std::optional<QString> GrpcEpgApi::token() const
{
    return m_core->token;
}

void GrpcEpgApi::close()
{
    // A second close does nothing, which the destructor relies on after an explicit close().
    if (m_core->closed)
        return;
    // Set before the cancelling starts, so that newContext() refuses new calls from here on and
    // inFlight cannot change under the loop.
    m_core->closed = true;
    for (const auto& weak : m_core->inFlight) {
        // The lock fails for a call that has finished and released its context. TryCancel() is a
        // best effort: a call that is just completing may still deliver its result.
        if (auto context = weak.lock())
            context->TryCancel();
    }
    m_core->inFlight.clear();
    // The channels go when the last call on them has finished.
    m_core->auth.reset();
    m_core->channels.reset();
    m_core->schedule.reset();
    m_core->revisions.reset();
    m_core->imports.reset();
    m_core->patterns.reset();
    m_core->sources.reset();
    m_core->audit.reset();
    m_core->scout.reset();
    m_core->watch.reset();
}

// Does not throw an ApiError for a closed facade or an unusable token: the caller gets a stream
// made from the error and handles it like one that failed later. Unlike send(), it sets no
// deadline, since a watch stays open for as long as it is wanted.
std::unique_ptr<WatchStream> GrpcEpgApi::watch()
{
    std::shared_ptr<grpc::ClientContext> context;
    try {
        context = m_core->newContext(true);
    } catch (const ApiError& error) {
        // The stream made from the error gets no onEnd, so the failure has to be reported here.
        m_core->noteFailure(error, false);
        return GrpcWatchStream::failed(error);
    }
    // The stub pointer is borrowed from the Core and is valid only until close() resets the stub,
    // so bind must not be called after that.
    auto bind = [stub = m_core->watch.get()](grpc::ClientContext* ctx, const epg::WatchRequest* request,
                                             GrpcWatchStream::Reactor* reactor) {
        stub->async()->Watch(ctx, request, reactor);
    };
    // Holds the core, not the facade: the stream may outlive it.
    auto onEnd = [core = m_core](const std::optional<ApiError>& error) {
        // A stream that ends without an error says nothing about the session.
        if (error)
            core->noteFailure(*error, false);
    };
    return GrpcWatchStream::open(std::move(context), bind, std::move(onEnd));
}

// Console sign-in and account calls.

QCoro::Task<console::LoginResponse> GrpcEpgApi::login(QString username, QString password, QString totp)
{
    console::LoginRequest request;
    request.set_username(stdstr(username));
    request.set_password(stdstr(password));
    request.set_totp(stdstr(totp));
    // The final `true` marks a login: no bearer token is sent, even if one is set, and a status 16
    // goes to the caller only. That is how a demand for a second factor gets back to the sign-in
    // step without ending a session. An empty totp is sent as it is.
    co_return co_await unary<console::LoginResponse>(m_core, Deadline::Standard, std::move(request), RPC(auth, Login),
                                                     true);
}

QCoro::Task<> GrpcEpgApi::logout()
{
    // Only tells the server; the token stays in the Core until setToken() removes it.
    co_await unary<console::LogoutResponse>(m_core, Deadline::Standard, console::LogoutRequest(), RPC(auth, Logout));
}

QCoro::Task<console::User> GrpcEpgApi::whoAmI()
{
    const auto response = co_await unary<console::WhoAmIResponse>(m_core, Deadline::Standard, console::WhoAmIRequest(),
                                                                  RPC(auth, WhoAmI));
    // A protobuf getter never returns null: an answer without a user gives a default-constructed
    // User.
    co_return response.user();
}

QCoro::Task<> GrpcEpgApi::changePassword(QString oldPassword, QString newPassword)
{
    console::ChangePasswordRequest request;
    request.set_old_password(stdstr(oldPassword));
    request.set_new_password(stdstr(newPassword));
    // The response is dropped, so success means that no exception came. The token in use is left
    // as it is.
    co_await unary<console::ChangePasswordResponse>(m_core, Deadline::Standard, std::move(request),
                                                    RPC(auth, ChangePassword));
}

// Channels.

QCoro::Task<QList<epg::ChannelHealth>> GrpcEpgApi::listChannels()
{
    const auto response = co_await unary<epg::ListChannelsResponse>(
        m_core, Deadline::Standard, epg::ListChannelsRequest(), RPC(channels, ListChannels));
    // The reply wraps its list in a message of its own, and only the items go back to the caller.
    co_return toList(response.channels());
}

QCoro::Task<epg::ChannelHealth> GrpcEpgApi::setMode(QString channelId, epg::ChannelMode mode, qint64 expectedVersion)
{
    epg::SetModeRequest request;
    request.set_id(stdstr(channelId));
    request.set_mode(mode);
    request.set_expected_version(expectedVersion);
    // The server answers with the ChannelHealth itself, so there is nothing to unwrap.
    co_return co_await unary<epg::ChannelHealth>(m_core, Deadline::Standard, std::move(request),
                                                 RPC(channels, SetMode));
}

QCoro::Task<epg::Revision> GrpcEpgApi::fetchNow(QString channelId)
{
    epg::FetchNowRequest request;
    request.set_channel_id(stdstr(channelId));
    // Uses the standard deadline and not the one for sources, so the server's answer has to arrive
    // within that time. A reply without a revision gives a default-constructed one.
    const auto response =
        co_await unary<epg::FetchNowResponse>(m_core, Deadline::Standard, std::move(request), RPC(channels, FetchNow));
    co_return response.revision();
}

// Schedule.

QCoro::Task<epg::GetScheduleResponse> GrpcEpgApi::getSchedule(QString channelId, QDateTime from, QDateTime to)
{
    // mutable_from() and mutable_to() create their submessages, so both bounds are present in the
    // request whatever the dates hold.
    epg::GetScheduleRequest request;
    request.set_channel_id(stdstr(channelId));
    *request.mutable_from() = int64::tsOf(from);
    *request.mutable_to() = int64::tsOf(to);
    co_return co_await unary<epg::GetScheduleResponse>(m_core, Deadline::Standard, std::move(request),
                                                       RPC(schedule, GetSchedule));
}

QCoro::Task<epg::Event> GrpcEpgApi::createEvent(epg::Event event, bool locked)
{
    // The event is the coroutine's own copy, so it can be moved into the request. The lock is a
    // field of the request beside the event and not part of it.
    epg::CreateEventRequest request;
    *request.mutable_event() = std::move(event);
    request.set_locked(locked);
    co_return co_await unary<epg::Event>(m_core, Deadline::Standard, std::move(request), RPC(schedule, CreateEvent));
}

QCoro::Task<epg::Event> GrpcEpgApi::updateEvent(epg::Event event, qint64 expectedVersion, bool acknowledgeConflict)
{
    // No id is set on the request itself: the event message alone says which event is meant.
    epg::UpdateEventRequest request;
    *request.mutable_event() = std::move(event);
    request.set_expected_version(expectedVersion);
    // Sent as the caller gave it; nothing here repeats a refused update with the flag set.
    request.set_acknowledge_conflict(acknowledgeConflict);
    co_return co_await unary<epg::Event>(m_core, Deadline::Standard, std::move(request), RPC(schedule, UpdateEvent));
}

QCoro::Task<> GrpcEpgApi::deleteEvent(QString eventId, qint64 expectedVersion)
{
    epg::DeleteEventRequest request;
    request.set_id(stdstr(eventId));
    request.set_expected_version(expectedVersion);
    // Awaited for its failure only: a refused deletion throws, and a successful one returns
    // nothing.
    co_await unary<epg::DeleteEventResponse>(m_core, Deadline::Standard, std::move(request),
                                             RPC(schedule, DeleteEvent));
}

QCoro::Task<epg::Event> GrpcEpgApi::setLock(QString eventId, bool locked, qint64 expectedVersion)
{
    epg::SetLockRequest request;
    request.set_id(stdstr(eventId));
    // Carries the wanted state and not a toggle, so the caller decides between locking and
    // unlocking.
    request.set_locked(locked);
    request.set_expected_version(expectedVersion);
    co_return co_await unary<epg::Event>(m_core, Deadline::Standard, std::move(request), RPC(schedule, SetLock));
}

// Revisions.

QCoro::Task<QList<epg::Revision>> GrpcEpgApi::listRevisions(QString channelId, epg::RevisionStatus status, int limit)
{
    // The filters go to the server unchanged, including an empty channel id or a limit of 0;
    // nothing is filtered or cut off on this side.
    epg::ListRevisionsRequest request;
    request.set_channel_id(stdstr(channelId));
    request.set_status(status);
    request.set_limit(limit);
    const auto response = co_await unary<epg::ListRevisionsResponse>(m_core, Deadline::Standard, std::move(request),
                                                                     RPC(revisions, ListRevisions));
    co_return toList(response.revisions());
}

QCoro::Task<epg::RevisionDiff> GrpcEpgApi::getDiff(qint64 revisionId)
{
    epg::GetDiffRequest request;
    request.set_revision_id(revisionId);
    co_return co_await unary<epg::RevisionDiff>(m_core, Deadline::Standard, std::move(request),
                                                RPC(revisions, GetDiff));
}

QCoro::Task<epg::Revision> GrpcEpgApi::accept(qint64 revisionId, qint64 expectedVersion, QString reason)
{
    // accept() and reject() fill the same message type. Only the method named in RPC() tells the
    // two decisions apart, so it must match the function.
    epg::DecideRevisionRequest request;
    request.set_revision_id(revisionId);
    request.set_expected_version(expectedVersion);
    request.set_reason(stdstr(reason));
    co_return co_await unary<epg::Revision>(m_core, Deadline::Standard, std::move(request), RPC(revisions, Accept));
}

QCoro::Task<epg::Revision> GrpcEpgApi::reject(qint64 revisionId, qint64 expectedVersion, QString reason)
{
    epg::DecideRevisionRequest request;
    request.set_revision_id(revisionId);
    request.set_expected_version(expectedVersion);
    // The reason is not checked here, so an empty one reaches the server as well.
    request.set_reason(stdstr(reason));
    co_return co_await unary<epg::Revision>(m_core, Deadline::Standard, std::move(request), RPC(revisions, Reject));
}

// Imports.

QCoro::Task<QString> GrpcEpgApi::importTemplate()
{
    // This and the other import calls use the Imports deadline, including those that carry no
    // file.
    const auto response = co_await unary<epg::TemplateResponse>(m_core, Deadline::Imports, epg::TemplateRequest(),
                                                                RPC(imports, Template));
    co_return qstr(response.csv());
}

QCoro::Task<epg::ImportPreview> GrpcEpgApi::importPreview(QString fileName, QByteArray content)
{
    epg::PreviewRequest request;
    request.set_file_name(stdstr(fileName));
    // Copies the bytes as they are, zero bytes included, with no decoding of the text.
    // importCommit() does the same, so equal content gives equal bytes in both requests.
    request.set_csv(content.toStdString());
    co_return co_await unary<epg::ImportPreview>(m_core, Deadline::Imports, std::move(request), RPC(imports, Preview));
}

QCoro::Task<epg::ImportBatch> GrpcEpgApi::importCommit(QString fileName, QByteArray content, QString expectedSha256)
{
    epg::CommitRequest request;
    request.set_file_name(stdstr(fileName));
    request.set_csv(content.toStdString());
    // The hash is the caller's text; it is neither computed nor compared with the content here.
    request.set_expected_sha256(stdstr(expectedSha256));
    co_return co_await unary<epg::ImportBatch>(m_core, Deadline::Imports, std::move(request), RPC(imports, Commit));
}

QCoro::Task<epg::ImportBatch> GrpcEpgApi::importRevert(QString batchId, qint64 expectedVersion)
{
    // Names the batch by its id, so no file content has to be sent again.
    epg::RevertRequest request;
    request.set_batch_id(stdstr(batchId));
    request.set_expected_version(expectedVersion);
    co_return co_await unary<epg::ImportBatch>(m_core, Deadline::Imports, std::move(request), RPC(imports, Revert));
}

QCoro::Task<QList<epg::ImportBatch>> GrpcEpgApi::listBatches(int limit)
{
    // The limit is forwarded without a range check.
    epg::ListBatchesRequest request;
    request.set_limit(limit);
    const auto response = co_await unary<epg::ListBatchesResponse>(m_core, Deadline::Imports, std::move(request),
                                                                   RPC(imports, ListBatches));
    co_return toList(response.batches());
}

// Weekly patterns.

QCoro::Task<QList<epg::Pattern>> GrpcEpgApi::listPatterns(QString channelId)
{
    epg::ListPatternsRequest request;
    request.set_channel_id(stdstr(channelId));
    const auto response = co_await unary<epg::ListPatternsResponse>(m_core, Deadline::Standard, std::move(request),
                                                                    RPC(patterns, ListPatterns));
    co_return toList(response.patterns());
}

QCoro::Task<epg::Pattern> GrpcEpgApi::createPattern(epg::Pattern pattern)
{
    // Moved, since the parameter is already the coroutine's own copy.
    epg::CreatePatternRequest request;
    *request.mutable_pattern() = std::move(pattern);
    co_return co_await unary<epg::Pattern>(m_core, Deadline::Standard, std::move(request),
                                           RPC(patterns, CreatePattern));
}

QCoro::Task<epg::Pattern> GrpcEpgApi::updatePattern(epg::Pattern pattern, qint64 expectedVersion)
{
    // As with updateEvent(), the target is identified by the message alone, and the expected
    // version stands beside it.
    epg::UpdatePatternRequest request;
    *request.mutable_pattern() = std::move(pattern);
    request.set_expected_version(expectedVersion);
    co_return co_await unary<epg::Pattern>(m_core, Deadline::Standard, std::move(request),
                                           RPC(patterns, UpdatePattern));
}

QCoro::Task<> GrpcEpgApi::deletePattern(QString patternId, qint64 expectedVersion)
{
    epg::DeletePatternRequest request;
    request.set_id(stdstr(patternId));
    request.set_expected_version(expectedVersion);
    // The reply is dropped; a refusal reaches the caller as an ApiError.
    co_await unary<epg::DeletePatternResponse>(m_core, Deadline::Standard, std::move(request),
                                               RPC(patterns, DeletePattern));
}

// Sources and proposals.

QCoro::Task<QList<epg::Source>> GrpcEpgApi::listSources(QString channelId)
{
    epg::ListSourcesRequest request;
    request.set_channel_id(stdstr(channelId));
    // The calls on the source service, proposals included, run under the Sources deadline.
    const auto response = co_await unary<epg::ListSourcesResponse>(m_core, Deadline::Sources, std::move(request),
                                                                   RPC(sources, ListSources));
    co_return toList(response.sources());
}

QCoro::Task<epg::Source> GrpcEpgApi::addSource(epg::Source source)
{
    epg::AddSourceRequest request;
    *request.mutable_source() = std::move(source);
    // Returns the source as the server sends it back, which need not equal the message passed in.
    co_return co_await unary<epg::Source>(m_core, Deadline::Sources, std::move(request), RPC(sources, AddSource));
}

QCoro::Task<epg::Source> GrpcEpgApi::setPrimary(QString sourceId, qint64 expectedVersion)
{
    // Only the new primary source is named; what happens to the previous one is left to the
    // server.
    epg::SetPrimaryRequest request;
    request.set_source_id(stdstr(sourceId));
    request.set_expected_version(expectedVersion);
    co_return co_await unary<epg::Source>(m_core, Deadline::Sources, std::move(request), RPC(sources, SetPrimary));
}

QCoro::Task<epg::Source> GrpcEpgApi::approve(QString sourceId, epg::SourceUse use, qint64 expectedVersion)
{
    epg::ApproveRequest request;
    request.set_source_id(stdstr(sourceId));
    request.set_use(use);
    request.set_expected_version(expectedVersion);
    co_return co_await unary<epg::Source>(m_core, Deadline::Sources, std::move(request), RPC(sources, Approve));
}

QCoro::Task<epg::ProbeFeedResponse> GrpcEpgApi::probeFeed(QString url, QString kind)
{
    // The address only travels in the request: this side neither checks nor opens it.
    epg::ProbeFeedRequest request;
    request.set_url(stdstr(url));
    request.set_kind(stdstr(kind));
    co_return co_await unary<epg::ProbeFeedResponse>(m_core, Deadline::Sources, std::move(request),
                                                     RPC(sources, ProbeFeed));
}

QCoro::Task<QList<epg::Proposal>> GrpcEpgApi::listProposals(QString channelId, bool includeDismissed)
{
    epg::ListProposalsRequest request;
    request.set_channel_id(stdstr(channelId));
    request.set_include_dismissed(includeDismissed);
    const auto response = co_await unary<epg::ListProposalsResponse>(m_core, Deadline::Sources, std::move(request),
                                                                     RPC(sources, ListProposals));
    co_return toList(response.proposals());
}

QCoro::Task<epg::Source> GrpcEpgApi::acceptProposal(QString proposalId)
{
    // Shares its message type with dismissProposal(), so the method named in RPC() alone makes
    // this an acceptance.
    epg::DecideProposalRequest request;
    request.set_proposal_id(stdstr(proposalId));
    co_return co_await unary<epg::Source>(m_core, Deadline::Sources, std::move(request), RPC(sources, AcceptProposal));
}

QCoro::Task<epg::Proposal> GrpcEpgApi::dismissProposal(QString proposalId)
{
    epg::DecideProposalRequest request;
    request.set_proposal_id(stdstr(proposalId));
    co_return co_await unary<epg::Proposal>(m_core, Deadline::Sources, std::move(request),
                                            RPC(sources, DismissProposal));
}

// Audit.

QCoro::Task<epg::ListAuditResponse> GrpcEpgApi::listAudit(epg::ListAuditRequest request)
{
    // The response is returned whole and not reduced to a list, so the caller keeps every field of
    // it.
    co_return co_await unary<epg::ListAuditResponse>(m_core, Deadline::Standard, std::move(request),
                                                     RPC(audit, ListAudit));
}

// Scout.

QCoro::Task<QList<epg::CatalogFeed>> GrpcEpgApi::listCatalog()
{
    const auto response = co_await unary<epg::ListCatalogResponse>(m_core, Deadline::Standard,
                                                                   epg::ListCatalogRequest(), RPC(scout, ListCatalog));
    co_return toList(response.feeds());
}

QCoro::Task<epg::CatalogFeed> GrpcEpgApi::addCatalogFeed(QString url, QString site, QString variant, int rank)
{
    epg::AddCatalogFeedRequest request;
    request.set_url(stdstr(url));
    request.set_site(stdstr(site));
    request.set_variant(stdstr(variant));
    // The rank goes out as given, without a check of its range or of duplicates.
    request.set_rank(rank);
    co_return co_await unary<epg::CatalogFeed>(m_core, Deadline::Standard, std::move(request),
                                               RPC(scout, AddCatalogFeed));
}

QCoro::Task<> GrpcEpgApi::removeCatalogFeed(QString feedId, qint64 expectedVersion)
{
    epg::RemoveCatalogFeedRequest request;
    request.set_id(stdstr(feedId));
    request.set_expected_version(expectedVersion);
    co_await unary<epg::RemoveCatalogFeedResponse>(m_core, Deadline::Standard, std::move(request),
                                                   RPC(scout, RemoveCatalogFeed));
}

QCoro::Task<epg::ScoutRun> GrpcEpgApi::startScout(QStringList channelIds, bool useAgent, double minHours)
{
    epg::StartScoutRequest request;
    // Ids are added in the caller's order, duplicates included. An empty list gives a request
    // without ids, which is sent all the same.
    for (const QString& id : channelIds)
        request.add_channel_ids(stdstr(id));
    request.set_use_agent(useAgent);
    request.set_min_hours(minHours);
    // The deadline bounds the answer to this call. The run in that answer can be asked for again
    // by its id through getScoutRun().
    co_return co_await unary<epg::ScoutRun>(m_core, Deadline::Standard, std::move(request), RPC(scout, StartScout));
}

QCoro::Task<epg::ScoutRun> GrpcEpgApi::getScoutRun(QString runId)
{
    epg::GetScoutRunRequest request;
    request.set_id(stdstr(runId));
    co_return co_await unary<epg::ScoutRun>(m_core, Deadline::Standard, std::move(request), RPC(scout, GetScoutRun));
}

QCoro::Task<QList<epg::ScoutRun>> GrpcEpgApi::listScoutRuns(int limit)
{
    epg::ListScoutRunsRequest request;
    request.set_limit(limit);
    const auto response = co_await unary<epg::ListScoutRunsResponse>(m_core, Deadline::Standard, std::move(request),
                                                                     RPC(scout, ListScoutRuns));
    // The runs keep the order in which the server listed them.
    co_return toList(response.runs());
}

QCoro::Task<epg::ScoutRun> GrpcEpgApi::cancelScout(QString runId)
{
    epg::CancelScoutRequest request;
    request.set_id(stdstr(runId));
    // An ordinary call that asks the server to cancel the run. close() does not do this: it
    // cancels only the calls in flight on this side.
    co_return co_await unary<epg::ScoutRun>(m_core, Deadline::Standard, std::move(request), RPC(scout, CancelScout));
}
