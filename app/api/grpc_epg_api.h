/*
 * Presents the EPG services and the console's sign-in calls as one object whose remote operations
 * are awaitable tasks, with the change stream as the exception. A facade serves one sign-in
 * attempt or restore: it is given a token once there is one, used, then closed and replaced, not
 * reopened. Its working state sits behind one shared pointer, so the declarations here show
 * callers no gRPC type. ApiDeadlines sets how long calls may wait, grouped by how slow the work
 * behind them is.
 */
#pragma once

#include <chrono>
#include <functional>
#include <memory>

#include <QByteArray>

#include "api/endpoint.h"
#include "api/profile_endpoints.h"
#include "api/session_api.h"

// How long each service's calls may take before they fail with status 4. The change
// stream has no deadline.
struct ApiDeadlines {
    // The defaults apply member by member: ApiDeadlines{.standard = std::chrono::seconds(1)}
    // shortens the ordinary calls to 1 s and leaves 90 s for sources and 120 s for imports.
    std::chrono::milliseconds standard{20'000};  // auth, channels, schedule, revisions, patterns, audit, scout
    std::chrono::milliseconds sources{90'000};  // feeds are fetched while the call waits
    std::chrono::milliseconds imports{120'000};  // large CSV files
};

// SessionApi over gRPC: two channels (console and EPG) made at construction and shut down
// by close() or destruction. Calls in flight hold what they need, so a facade may be
// destroyed while its calls are still running; they then fail.
class GrpcEpgApi : public SessionApi {
public:
    // The default endpoints come from the build's profile and are evaluated at each call that
    // omits them. Arguments are positional, so passing deadlines means passing both endpoints too.
    GrpcEpgApi(QByteArray ca, std::function<void()> onExpired, Endpoint console = consoleEndpoint(),
               Endpoint epg = epgEndpoint(), ApiDeadlines deadlines = {});
    ~GrpcEpgApi() override;

    // Makes a new facade over the pilot CA for each sign-in attempt.
    static SessionApiFactory factory(QByteArray ca, Endpoint console = consoleEndpoint(), Endpoint epg = epgEndpoint());

    // std::nullopt removes the token. Calls that have already started keep what they read, so a
    // change affects only later ones.
    void setToken(std::optional<QString> token) override;
    std::optional<QString> token() const override;

    // Arguments are taken by value here and below because a coroutine keeps its own copy of them;
    // a reference could dangle once the caller's temporaries are gone and the call is still
    // suspended.
    QCoro::Task<console::LoginResponse> login(QString username, QString password, QString totp) override;
    QCoro::Task<> logout() override;
    QCoro::Task<console::User> whoAmI() override;
    QCoro::Task<> changePassword(QString oldPassword, QString newPassword) override;
    // Gives a stream to own, not a task to await, so connect to its signals straight away: even a
    // failure to open arrives there.
    std::unique_ptr<WatchStream> watch() override;
    void close() override;

    QCoro::Task<QList<epg::ChannelHealth>> listChannels() override;
    // Edits of channels, events, revisions, patterns, sources and catalog feeds carry an
    // expectedVersion; those of proposals and scout runs take none.
    QCoro::Task<epg::ChannelHealth> setMode(QString channelId, epg::ChannelMode mode, qint64 expectedVersion) override;
    QCoro::Task<epg::Revision> fetchNow(QString channelId) override;

    QCoro::Task<epg::GetScheduleResponse> getSchedule(QString channelId, QDateTime from, QDateTime to) override;
    QCoro::Task<epg::Event> createEvent(epg::Event event, bool locked) override;
    // There is no separate id argument, so the event passed in must itself say which event it
    // replaces.
    QCoro::Task<epg::Event> updateEvent(epg::Event event, qint64 expectedVersion, bool acknowledgeConflict) override;
    QCoro::Task<> deleteEvent(QString eventId, qint64 expectedVersion) override;
    QCoro::Task<epg::Event> setLock(QString eventId, bool locked, qint64 expectedVersion) override;

    QCoro::Task<QList<epg::Revision>> listRevisions(QString channelId, epg::RevisionStatus status, int limit) override;
    // Revisions are identified by number, unlike events, batches, patterns, sources, proposals and
    // runs, whose ids are strings.
    QCoro::Task<epg::RevisionDiff> getDiff(qint64 revisionId) override;
    QCoro::Task<epg::Revision> accept(qint64 revisionId, qint64 expectedVersion, QString reason) override;
    QCoro::Task<epg::Revision> reject(qint64 revisionId, qint64 expectedVersion, QString reason) override;

    QCoro::Task<QString> importTemplate() override;
    QCoro::Task<epg::ImportPreview> importPreview(QString fileName, QByteArray content) override;
    // Takes the whole file again and no reference to a preview, so the caller has to keep the
    // bytes between importPreview and this call.
    QCoro::Task<epg::ImportBatch> importCommit(QString fileName, QByteArray content, QString expectedSha256) override;
    QCoro::Task<epg::ImportBatch> importRevert(QString batchId, qint64 expectedVersion) override;
    QCoro::Task<QList<epg::ImportBatch>> listBatches(int limit) override;

    QCoro::Task<QList<epg::Pattern>> listPatterns(QString channelId) override;
    QCoro::Task<epg::Pattern> createPattern(epg::Pattern pattern) override;
    QCoro::Task<epg::Pattern> updatePattern(epg::Pattern pattern, qint64 expectedVersion) override;
    QCoro::Task<> deletePattern(QString patternId, qint64 expectedVersion) override;

    QCoro::Task<QList<epg::Source>> listSources(QString channelId) override;
    QCoro::Task<epg::Source> addSource(epg::Source source) override;
    QCoro::Task<epg::Source> setPrimary(QString sourceId, qint64 expectedVersion) override;
    QCoro::Task<epg::Source> approve(QString sourceId, epg::SourceUse use, qint64 expectedVersion) override;
    // Works on a bare URL, so a feed can be tried before any source exists for it.
    QCoro::Task<epg::ProbeFeedResponse> probeFeed(QString url, QString kind) override;
    QCoro::Task<QList<epg::Proposal>> listProposals(QString channelId, bool includeDismissed) override;
    QCoro::Task<epg::Source> acceptProposal(QString proposalId) override;
    QCoro::Task<epg::Proposal> dismissProposal(QString proposalId) override;

    QCoro::Task<epg::ListAuditResponse> listAudit(epg::ListAuditRequest request) override;

    QCoro::Task<QList<epg::CatalogFeed>> listCatalog() override;
    QCoro::Task<epg::CatalogFeed> addCatalogFeed(QString url, QString site, QString variant, int rank) override;
    QCoro::Task<> removeCatalogFeed(QString feedId, qint64 expectedVersion) override;
    QCoro::Task<epg::ScoutRun> startScout(QStringList channelIds, bool useAgent, double minHours) override;
    QCoro::Task<epg::ScoutRun> getScoutRun(QString runId) override;
    QCoro::Task<QList<epg::ScoutRun>> listScoutRuns(int limit) override;
    QCoro::Task<epg::ScoutRun> cancelScout(QString runId) override;

    // Public so that code outside the class can name it, while the definition stays out of this
    // header.
    struct Core;

private:
    // Shared so that a running call can hold its own reference and outlast the facade. A coroutine
    // must therefore copy this pointer before it first suspends and not reach it through `this`
    // afterwards.
    std::shared_ptr<Core> m_core;
};
