/*
 * Answers the whole EpgApi interface with one refusal. Each method hands back a task from
 * signedOut<T>(), which calls refuse(), and the ApiError thrown there is stored in the task until
 * somebody awaits it. Nothing is looked up, sent or kept, so calls may come in any order and their
 * arguments have no influence on the outcome.
 */
#include "api/signed_out_api.h"

#include "api/api_error.h"

namespace {

// The single place where the refusal is made, so status and text are the same for every operation.
// [[noreturn]] tells the compiler that the co_return after each call is not reached.
[[noreturn]] void refuse()
{
    throw ApiError(StatusCode::unauthenticated, QStringLiteral("Sign in first."));
}

// Coroutines, so that the failure reaches whoever awaits the task.
template <typename T>
QCoro::Task<T> signedOut()
{
    // QCoro tasks start running when called, so this throws during the call itself. The task's
    // promise catches it and co_await throws it again; a task that is dropped without being
    // awaited loses the error silently.
    refuse();
    // Never reached, yet required: without a co_return the function would not be a coroutine, and
    // refuse() would throw straight at the caller before any task existed. T must be
    // default-constructible for this line to compile.
    co_return T{};
}

// Covers operations without a result, where there is no value to return. QCoro::Task<> means
// Task<void>, which is why this matches the template. It has to stand before the first use of
// signedOut<void>(), in deleteEvent.
template <>
QCoro::Task<> signedOut<void>()
{
    refuse();
    // Keeps this version a coroutine too, for the same reason as above.
    co_return;
}

}  // namespace

// This method and those below contain no co_await or co_return, so they are ordinary functions
// passing on a task made elsewhere. The task holds neither `this` nor the arguments and stays
// valid after both are gone.
QCoro::Task<QList<epg::ChannelHealth>> SignedOutApi::listChannels()
{
    return signedOut<QList<epg::ChannelHealth>>();
}

QCoro::Task<epg::ChannelHealth> SignedOutApi::setMode(QString channelId, epg::ChannelMode mode, qint64 expectedVersion)
{
    return signedOut<epg::ChannelHealth>();
}

QCoro::Task<epg::Revision> SignedOutApi::fetchNow(QString channelId)
{
    return signedOut<epg::Revision>();
}

// The range is not examined: a reversed or invalid one gets the same refusal as a good one.
QCoro::Task<epg::GetScheduleResponse> SignedOutApi::getSchedule(QString channelId, QDateTime from, QDateTime to)
{
    return signedOut<epg::GetScheduleResponse>();
}

QCoro::Task<epg::Event> SignedOutApi::createEvent(epg::Event event, bool locked)
{
    return signedOut<epg::Event>();
}

QCoro::Task<epg::Event> SignedOutApi::updateEvent(epg::Event event, qint64 expectedVersion, bool acknowledgeConflict)
{
    return signedOut<epg::Event>();
}

// Needs the explicit void, since signedOut has no default for T.
QCoro::Task<> SignedOutApi::deleteEvent(QString eventId, qint64 expectedVersion)
{
    return signedOut<void>();
}

QCoro::Task<epg::Event> SignedOutApi::setLock(QString eventId, bool locked, qint64 expectedVersion)
{
    return signedOut<epg::Event>();
}

QCoro::Task<QList<epg::Revision>> SignedOutApi::listRevisions(QString channelId, epg::RevisionStatus status, int limit)
{
    return signedOut<QList<epg::Revision>>();
}

QCoro::Task<epg::RevisionDiff> SignedOutApi::getDiff(qint64 revisionId)
{
    return signedOut<epg::RevisionDiff>();
}

QCoro::Task<epg::Revision> SignedOutApi::accept(qint64 revisionId, qint64 expectedVersion, QString reason)
{
    return signedOut<epg::Revision>();
}

QCoro::Task<epg::Revision> SignedOutApi::reject(qint64 revisionId, qint64 expectedVersion, QString reason)
{
    return signedOut<epg::Revision>();
}

QCoro::Task<QString> SignedOutApi::importTemplate()
{
    return signedOut<QString>();
}

// The file content is released when this returns; it is neither parsed nor hashed.
QCoro::Task<epg::ImportPreview> SignedOutApi::importPreview(QString fileName, QByteArray content)
{
    return signedOut<epg::ImportPreview>();
}

QCoro::Task<epg::ImportBatch> SignedOutApi::importCommit(QString fileName, QByteArray content, QString expectedSha256)
{
    return signedOut<epg::ImportBatch>();
}

QCoro::Task<epg::ImportBatch> SignedOutApi::importRevert(QString batchId, qint64 expectedVersion)
{
    return signedOut<epg::ImportBatch>();
}

QCoro::Task<QList<epg::ImportBatch>> SignedOutApi::listBatches(int limit)
{
    return signedOut<QList<epg::ImportBatch>>();
}

QCoro::Task<QList<epg::Pattern>> SignedOutApi::listPatterns(QString channelId)
{
    return signedOut<QList<epg::Pattern>>();
}

QCoro::Task<epg::Pattern> SignedOutApi::createPattern(epg::Pattern pattern)
{
    return signedOut<epg::Pattern>();
}

QCoro::Task<epg::Pattern> SignedOutApi::updatePattern(epg::Pattern pattern, qint64 expectedVersion)
{
    return signedOut<epg::Pattern>();
}

QCoro::Task<> SignedOutApi::deletePattern(QString patternId, qint64 expectedVersion)
{
    return signedOut<void>();
}

QCoro::Task<QList<epg::Source>> SignedOutApi::listSources(QString channelId)
{
    return signedOut<QList<epg::Source>>();
}

QCoro::Task<epg::Source> SignedOutApi::addSource(epg::Source source)
{
    return signedOut<epg::Source>();
}

QCoro::Task<epg::Source> SignedOutApi::setPrimary(QString sourceId, qint64 expectedVersion)
{
    return signedOut<epg::Source>();
}

QCoro::Task<epg::Source> SignedOutApi::approve(QString sourceId, epg::SourceUse use, qint64 expectedVersion)
{
    return signedOut<epg::Source>();
}

QCoro::Task<epg::ProbeFeedResponse> SignedOutApi::probeFeed(QString url, QString kind)
{
    return signedOut<epg::ProbeFeedResponse>();
}

QCoro::Task<QList<epg::Proposal>> SignedOutApi::listProposals(QString channelId, bool includeDismissed)
{
    return signedOut<QList<epg::Proposal>>();
}

// The template argument follows the declared result, a Source here and a Proposal in
// dismissProposal; a mismatch does not compile.
QCoro::Task<epg::Source> SignedOutApi::acceptProposal(QString proposalId)
{
    return signedOut<epg::Source>();
}

QCoro::Task<epg::Proposal> SignedOutApi::dismissProposal(QString proposalId)
{
    return signedOut<epg::Proposal>();
}

QCoro::Task<epg::ListAuditResponse> SignedOutApi::listAudit(epg::ListAuditRequest request)
{
    return signedOut<epg::ListAuditResponse>();
}

// Awaiting this throws and does not give an empty list, so callers can tell "signed out" from
// "nothing there".
QCoro::Task<QList<epg::CatalogFeed>> SignedOutApi::listCatalog()
{
    return signedOut<QList<epg::CatalogFeed>>();
}

QCoro::Task<epg::CatalogFeed> SignedOutApi::addCatalogFeed(QString url, QString site, QString variant, int rank)
{
    return signedOut<epg::CatalogFeed>();
}

QCoro::Task<> SignedOutApi::removeCatalogFeed(QString feedId, qint64 expectedVersion)
{
    return signedOut<void>();
}

QCoro::Task<epg::ScoutRun> SignedOutApi::startScout(QStringList channelIds, bool useAgent, double minHours)
{
    return signedOut<epg::ScoutRun>();
}

QCoro::Task<epg::ScoutRun> SignedOutApi::getScoutRun(QString runId)
{
    return signedOut<epg::ScoutRun>();
}

QCoro::Task<QList<epg::ScoutRun>> SignedOutApi::listScoutRuns(int limit)
{
    return signedOut<QList<epg::ScoutRun>>();
}

// Refuses whether or not such a run exists, so the failure says nothing about the run's state.
QCoro::Task<epg::ScoutRun> SignedOutApi::cancelScout(QString runId)
{
    return signedOut<epg::ScoutRun>();
}
