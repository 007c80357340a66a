/*
 * Declares the server operations as coroutines, so that callers depend on this interface and not
 * on gRPC. Results are the wire messages themselves or lists of them, and a task without a value
 * reports success by ending without an exception. Parameters named expectedVersion travel with the
 * request; GrpcEpgApi forwards them and compares nothing on the client.
 */
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include "api/wire.h"

// The only way from the stores to the EPG server: one operation per server call. Every
// operation fails only with ApiError. Arguments are taken by value (they outlive the
// caller's frame inside the coroutine).
class EpgApi {
public:
    virtual ~EpgApi() = default;

    virtual QCoro::Task<QList<epg::ChannelHealth>> listChannels() = 0;
    virtual QCoro::Task<epg::ChannelHealth> setMode(QString channelId, epg::ChannelMode mode,
                                                    qint64 expectedVersion) = 0;
    virtual QCoro::Task<epg::Revision> fetchNow(QString channelId) = 0;

    virtual QCoro::Task<epg::GetScheduleResponse> getSchedule(QString channelId, QDateTime from, QDateTime to) = 0;
    // Default arguments follow the static type: a call through EpgApi uses the ones declared here,
    // whatever an override declares.
    virtual QCoro::Task<epg::Event> createEvent(epg::Event event, bool locked = false) = 0;
    // There is no separate id parameter; the event message itself has to identify what is updated.
    virtual QCoro::Task<epg::Event> updateEvent(epg::Event event, qint64 expectedVersion,
                                                bool acknowledgeConflict = false) = 0;
    virtual QCoro::Task<> deleteEvent(QString eventId, qint64 expectedVersion) = 0;
    virtual QCoro::Task<epg::Event> setLock(QString eventId, bool locked, qint64 expectedVersion) = 0;

    // Without arguments this asks with an empty channel id, the unspecified status and a limit of
    // 0.
    virtual QCoro::Task<QList<epg::Revision>>
    listRevisions(QString channelId = {}, epg::RevisionStatus status = epg::REVISION_STATUS_UNSPECIFIED,
                  int limit = 0) = 0;
    virtual QCoro::Task<epg::RevisionDiff> getDiff(qint64 revisionId) = 0;
    virtual QCoro::Task<epg::Revision> accept(qint64 revisionId, qint64 expectedVersion, QString reason = {}) = 0;
    // Unlike in accept(), the reason has no default, so a caller has to pass one, though an empty
    // string still compiles.
    virtual QCoro::Task<epg::Revision> reject(qint64 revisionId, qint64 expectedVersion, QString reason) = 0;

    virtual QCoro::Task<QString> importTemplate() = 0;
    virtual QCoro::Task<epg::ImportPreview> importPreview(QString fileName, QByteArray content) = 0;
    // Takes the whole file again instead of referring to an earlier preview; expectedSha256 goes
    // along with it.
    virtual QCoro::Task<epg::ImportBatch> importCommit(QString fileName, QByteArray content,
                                                       QString expectedSha256) = 0;
    virtual QCoro::Task<epg::ImportBatch> importRevert(QString batchId, qint64 expectedVersion) = 0;
    // There is no paging parameter, so a caller that wants more than 50 batches has to raise the
    // limit.
    virtual QCoro::Task<QList<epg::ImportBatch>> listBatches(int limit = 50) = 0;

    virtual QCoro::Task<QList<epg::Pattern>> listPatterns(QString channelId) = 0;
    virtual QCoro::Task<epg::Pattern> createPattern(epg::Pattern pattern) = 0;
    virtual QCoro::Task<epg::Pattern> updatePattern(epg::Pattern pattern, qint64 expectedVersion) = 0;
    virtual QCoro::Task<> deletePattern(QString patternId, qint64 expectedVersion) = 0;

    virtual QCoro::Task<QList<epg::Source>> listSources(QString channelId) = 0;
    virtual QCoro::Task<epg::Source> addSource(epg::Source source) = 0;
    virtual QCoro::Task<epg::Source> setPrimary(QString sourceId, qint64 expectedVersion) = 0;
    virtual QCoro::Task<epg::Source> approve(QString sourceId, epg::SourceUse use, qint64 expectedVersion) = 0;
    virtual QCoro::Task<epg::ProbeFeedResponse> probeFeed(QString url, QString kind) = 0;
    virtual QCoro::Task<QList<epg::Proposal>> listProposals(QString channelId = {}, bool includeDismissed = false) = 0;
    // Accepting yields a Source, while dismissing yields the Proposal.
    virtual QCoro::Task<epg::Source> acceptProposal(QString proposalId) = 0;
    virtual QCoro::Task<epg::Proposal> dismissProposal(QString proposalId) = 0;

    // Takes and returns the wire messages whole, so their fields need no parameters here.
    virtual QCoro::Task<epg::ListAuditResponse> listAudit(epg::ListAuditRequest request) = 0;

    virtual QCoro::Task<QList<epg::CatalogFeed>> listCatalog() = 0;
    virtual QCoro::Task<epg::CatalogFeed> addCatalogFeed(QString url, QString site, QString variant, int rank) = 0;
    virtual QCoro::Task<> removeCatalogFeed(QString feedId, qint64 expectedVersion) = 0;
    virtual QCoro::Task<epg::ScoutRun> startScout(QStringList channelIds, bool useAgent = false,
                                                  double minHours = 0) = 0;
    // Looks up a run by its id, for example one that startScout() returned.
    virtual QCoro::Task<epg::ScoutRun> getScoutRun(QString runId) = 0;
    virtual QCoro::Task<QList<epg::ScoutRun>> listScoutRuns(int limit = 20) = 0;
    virtual QCoro::Task<epg::ScoutRun> cancelScout(QString runId) = 0;
};
