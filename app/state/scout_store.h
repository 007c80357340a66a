#pragma once

#include <optional>

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include "api/wire/scout.h"
#include "api/wire/sources.h"
#include "state/base_store.h"

// Scouting for new sources: the feed catalogue, the runs, the run in focus and the
// proposals its channels got. Against a server without the scout service the store
// says `unavailable` instead of showing an error.
class ScoutStore : public BaseStore {
    Q_OBJECT
public:
    using BaseStore::BaseStore;

    const QList<epg::ScoutRun>& runs() const { return m_runs; }
    const QList<epg::CatalogFeed>& catalog() const { return m_catalog; }
    const std::optional<epg::ScoutRun>& focus() const { return m_focus; }
    const QHash<QString, QList<epg::Proposal>>& candidates() const { return m_candidates; }
    bool unavailable() const { return m_unavailable; }
    const std::optional<ApiError>& catalogError() const { return m_catalogError; }

    QCoro::Task<> reloadRuns(bool quiet = false);
    QCoro::Task<> select(epg::ScoutRun run);
    QCoro::Task<> refreshCandidates();
    // The focus run's proposals for one channel, most coverage days first, then the
    // highest confidence.
    QList<epg::Proposal> candidatesOf(const QString& channelId) const;
    // Whether the proposals of that channel have been asked of the server since the focus
    // run was chosen.
    bool candidatesLoaded(const QString& channelId) const { return m_candidates.contains(channelId); }
    std::optional<epg::ScoutRun> runningRun() const;

    QCoro::Task<> reloadCatalog();
    QCoro::Task<epg::CatalogFeed> addFeed(QString url, QString site, QString variant, int rank);
    QCoro::Task<> removeFeed(epg::CatalogFeed feed);

    // An empty channel list asks the server to scout every channel without an approved
    // source.
    QCoro::Task<epg::ScoutRun> start(QStringList channelIds, bool useAgent, double minHours);
    QCoro::Task<epg::ScoutRun> cancel(epg::ScoutRun run);
    QCoro::Task<epg::Source> acceptCandidate(epg::Proposal proposal);
    QCoro::Task<epg::Proposal> dismissCandidate(epg::Proposal proposal);

private:
    QCoro::Task<> fetchRuns();
    QCoro::Task<> setFocus(epg::ScoutRun run);
    QCoro::Task<> loadCandidates(epg::ScoutRun run);
    QCoro::Task<> loadCandidatesOf(QString channelId);

    QList<epg::ScoutRun> m_runs;
    QList<epg::CatalogFeed> m_catalog;
    std::optional<epg::ScoutRun> m_focus;
    QHash<QString, QList<epg::Proposal>> m_candidates;
    bool m_unavailable = false;
    // Counts focus changes, so that only the newest one applies what it fetched.
    quint64 m_focusChoice = 0;
    std::optional<ApiError> m_catalogError;
};
