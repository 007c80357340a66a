/*
 * Offers the EPG operations in a form that can be called at any time, with no connection or
 * sign-in behind it. It derives from EpgApi and not from SessionApi, so it has no token, login,
 * change stream or close(). Code written against EpgApi can hold it in place of a real facade and
 * meets the signed-out state as an ordinary ApiError when it awaits a result. With no data
 * members, one object can serve any number of callers.
 */
#pragma once

#include "api/epg_api.h"

// Stands in for the API while nobody is signed in: every operation fails with code 16
// "Sign in first.". Holds no channel and needs no closing.
class SignedOutApi : public EpgApi {
public:
    // `override` on each declaration makes the compiler reject a signature that drifts from
    // EpgApi; a change there has to be repeated here and in GrpcEpgApi.
    QCoro::Task<QList<epg::ChannelHealth>> listChannels() override;
    QCoro::Task<epg::ChannelHealth> setMode(QString channelId, epg::ChannelMode mode, qint64 expectedVersion) override;
    QCoro::Task<epg::Revision> fetchNow(QString channelId) override;
    QCoro::Task<epg::GetScheduleResponse> getSchedule(QString channelId, QDateTime from, QDateTime to) override;
    QCoro::Task<epg::Event> createEvent(epg::Event event, bool locked) override;
    QCoro::Task<epg::Event> updateEvent(epg::Event event, qint64 expectedVersion, bool acknowledgeConflict) override;
    // Operations without a result still return a task, and it has to be awaited for the refusal to
    // be noticed.
    QCoro::Task<> deleteEvent(QString eventId, qint64 expectedVersion) override;
    QCoro::Task<epg::Event> setLock(QString eventId, bool locked, qint64 expectedVersion) override;
    QCoro::Task<QList<epg::Revision>> listRevisions(QString channelId, epg::RevisionStatus status, int limit) override;
    QCoro::Task<epg::RevisionDiff> getDiff(qint64 revisionId) override;
    QCoro::Task<epg::Revision> accept(qint64 revisionId, qint64 expectedVersion, QString reason) override;
    QCoro::Task<epg::Revision> reject(qint64 revisionId, qint64 expectedVersion, QString reason) override;
    // Refused like the rest, although it takes no input and changes nothing.
    QCoro::Task<QString> importTemplate() override;
    QCoro::Task<epg::ImportPreview> importPreview(QString fileName, QByteArray content) override;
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
    // The URL is not contacted.
    QCoro::Task<epg::ProbeFeedResponse> probeFeed(QString url, QString kind) override;
    QCoro::Task<QList<epg::Proposal>> listProposals(QString channelId, bool includeDismissed) override;
    QCoro::Task<epg::Source> acceptProposal(QString proposalId) override;
    QCoro::Task<epg::Proposal> dismissProposal(QString proposalId) override;
    QCoro::Task<epg::ListAuditResponse> listAudit(epg::ListAuditRequest request) override;
    QCoro::Task<QList<epg::CatalogFeed>> listCatalog() override;
    QCoro::Task<epg::CatalogFeed> addCatalogFeed(QString url, QString site, QString variant, int rank) override;
    QCoro::Task<> removeCatalogFeed(QString feedId, qint64 expectedVersion) override;
    // No run is created, so there is no id to pass to getScoutRun or cancelScout afterwards.
    QCoro::Task<epg::ScoutRun> startScout(QStringList channelIds, bool useAgent, double minHours) override;
    QCoro::Task<epg::ScoutRun> getScoutRun(QString runId) override;
    QCoro::Task<QList<epg::ScoutRun>> listScoutRuns(int limit) override;
    QCoro::Task<epg::ScoutRun> cancelScout(QString runId) override;
};
