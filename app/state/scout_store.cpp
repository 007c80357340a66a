/*
 * Tracks the scout runs, the run in focus with the proposals for its channels, and a feed
 * catalogue loaded on its own. Reloading the runs or selecting one goes through setFocus, which
 * refreshes a run still going and then loads its candidates. Accepting or dismissing a proposal
 * reloads the candidates, and feed edits reload the catalogue. Starting or cancelling a run
 * changes the local list directly.
 */
#include "state/scout_store.h"

#include <algorithm>
#include <vector>

#include <QSet>

#include "api/attempt.h"
#include "api/epg_api.h"
#include "util/std_string.h"

namespace {
}

QCoro::Task<> ScoutStore::reloadRuns(bool quiet)
{
    return load([this] { return fetchRuns(); }, quiet);
}

QCoro::Task<> ScoutStore::fetchRuns()
{
    QPointer<BaseStore> self(this);
    QList<epg::ScoutRun> runs;
    try {
        runs = co_await api()->listScoutRuns();
    } catch (const ApiError& error) {
        if (!error.is(StatusCode::unimplemented))
            throw;
        // This server has no scout service: an empty list, and no error to show.
        if (alive(self)) {
            m_unavailable = true;
            m_runs.clear();
        }
        co_return;
    }
    if (!alive(self))
        co_return;
    m_runs = std::move(runs);
    m_unavailable = false;
    // The focus is found again by id, because the new list holds fresh copies. A focused run that
    // is no longer listed stays in focus as it was; without a focus the first listed run is taken.
    if (m_focus) {
        const auto found =
            std::find_if(m_runs.begin(), m_runs.end(), [&](const epg::ScoutRun& r) { return r.id() == m_focus->id(); });
        if (found != m_runs.end())
            co_await setFocus(*found);
    } else if (!m_runs.isEmpty()) {
        co_await setFocus(m_runs.first());
    }
}

// setFocus changes state without notifying, so listeners are told here, once the run and its
// candidates are in place.
QCoro::Task<> ScoutStore::select(epg::ScoutRun run)
{
    QPointer<BaseStore> self(this);
    co_await setFocus(std::move(run));
    if (alive(self))
        notifyListeners();
}

QCoro::Task<> ScoutStore::setFocus(epg::ScoutRun run)
{
    QPointer<BaseStore> self(this);
    // If choosing run A takes number 1 and choosing run B takes 2 while A is being fetched, A's
    // answer finds 1 != 2 and is dropped.
    const quint64 choice = ++m_focusChoice;
    // The listed copy goes into focus before any request, so the choice shows at once.
    m_focus = run;
    if (run.state() == epg::SCOUT_RUN_STATE_RUNNING) {
        QCoro::Task<Attempt<epg::ScoutRun>> fetching = attempt(api()->getScoutRun(qstr(run.id())));
        Attempt<epg::ScoutRun> current = co_await std::move(fetching);
        if (!alive(self))
            co_return;
        // A later choice, or a reload that focused again, owns the focus now: a slow answer
        // about this run must not take it back.
        if (choice != m_focusChoice)
            co_return;
        // After a failed fetch the run as listed stays in focus.
        if (current.value)
            m_focus = std::move(*current.value);
    }
    // The run is passed by value, so the focus may change while its candidates load.
    co_await loadCandidates(*m_focus);
}

// Asks for the proposals again but not for the run, so the ids that candidatesOf filters by stay
// the same.
QCoro::Task<> ScoutStore::refreshCandidates()
{
    if (!m_focus)
        co_return;
    QPointer<BaseStore> self(this);
    co_await loadCandidates(*m_focus);
    if (alive(self))
        notifyListeners();
}

QCoro::Task<> ScoutStore::loadCandidates(epg::ScoutRun run)
{
    QPointer<BaseStore> self(this);
    // A set, so a channel that appears in several results is asked once; results without proposals
    // are left out.
    QSet<QString> channels;
    for (const auto& result : run.results()) {
        if (result.proposal_ids_size() > 0)
            channels.insert(qstr(result.channel_id()));
    }
    // Lists of channels outside this run go. Those it shares with the earlier one stay visible
    // until their new answer replaces them.
    for (auto it = m_candidates.begin(); it != m_candidates.end();) {
        if (channels.contains(it.key()))
            ++it;
        else
            it = m_candidates.erase(it);
    }
    // All channels are asked at the same time.
    std::vector<QCoro::Task<>> loads;
    // A QCoro task starts running when it is called, so the requests are all out before the first
    // one is awaited.
    for (const auto& channelId : channels)
        loads.push_back(loadCandidatesOf(channelId));
    // Waits for every channel. loadCandidatesOf catches its own failures, so one channel can't cut
    // the others short.
    for (auto& load : loads)
        co_await std::move(load);
}

QCoro::Task<> ScoutStore::loadCandidatesOf(QString channelId)
{
    QPointer<BaseStore> self(this);
    try {
        auto proposals = co_await api()->listProposals(channelId, false);
        // An empty answer is stored too, which lets candidatesLoaded tell "nothing found" from
        // "not asked yet".
        if (alive(self))
            m_candidates.insert(channelId, std::move(proposals));
    } catch (...) {
        // That channel keeps the list it had.
    }
}

QList<epg::Proposal> ScoutStore::candidatesOf(const QString& channelId) const
{
    if (!m_focus)
        return {};
    // The stored list is what the server holds for the channel, so it is narrowed to the ids that
    // the focus run names for it.
    QSet<QString> ids;
    const std::string key = channelId.toStdString();
    for (const auto& result : m_focus->results()) {
        if (result.channel_id() == key) {
            for (const auto& id : result.proposal_ids())
                ids.insert(qstr(id));
        }
    }
    QList<epg::Proposal> out;
    for (const auto& proposal : m_candidates.value(channelId)) {
        if (ids.contains(qstr(proposal.id())))
            out.append(proposal);
    }
    // Stable, so equal days and confidence keep the server's order.
    std::stable_sort(out.begin(), out.end(), [](const epg::Proposal& a, const epg::Proposal& b) {
        // A proposal with 7 days and confidence 0.2 comes before one with 5 days and 0.9; at 7
        // days each, 0.8 comes before 0.2.
        if (a.source().coverage_days() != b.source().coverage_days())
            return a.source().coverage_days() > b.source().coverage_days();
        return a.confidence() > b.confidence();
    });
    return out;
}

// Gives a copy of the first running entry in list order, or none.
std::optional<epg::ScoutRun> ScoutStore::runningRun() const
{
    for (const auto& run : m_runs) {
        if (run.state() == epg::SCOUT_RUN_STATE_RUNNING)
            return run;
    }
    return std::nullopt;
}

// Keeps its failure in m_catalogError, apart from the error of the runs. After a failure the
// earlier catalogue stays.
QCoro::Task<> ScoutStore::reloadCatalog()
{
    QPointer<BaseStore> self(this);
    std::optional<QList<epg::CatalogFeed>> catalog;
    std::optional<ApiError> failure;
    try {
        catalog = co_await api()->listCatalog();
    } catch (...) {
        failure = ApiError::from(std::current_exception());
    }
    if (!alive(self))
        co_return;
    if (catalog) {
        m_catalog = std::move(*catalog);
        m_catalogError.reset();
        m_unavailable = false;
    } else {
        // Other failures leave the flag as it was, since being offline doesn't tell whether the
        // service exists.
        if (failure->is(StatusCode::unimplemented))
            m_unavailable = true;
        m_catalogError = std::move(failure);
    }
    notifyListeners();
}

QCoro::Task<epg::CatalogFeed> ScoutStore::addFeed(QString url, QString site, QString variant, int rank)
{
    QPointer<BaseStore> self(this);
    auto feed = co_await act(api()->addCatalogFeed(url, site, variant, rank));
    // A failed reload ends up in m_catalogError and is not thrown, so the caller still gets the
    // feed that was added.
    if (alive(self))
        co_await reloadCatalog();
    co_return feed;
}

QCoro::Task<> ScoutStore::removeFeed(epg::CatalogFeed feed)
{
    QPointer<BaseStore> self(this);
    co_await act(api()->removeCatalogFeed(qstr(feed.id()), feed.version()));
    if (alive(self))
        co_await reloadCatalog();
}

QCoro::Task<epg::ScoutRun> ScoutStore::start(QStringList channelIds, bool useAgent, double minHours)
{
    QPointer<BaseStore> self(this);
    auto run = co_await act(api()->startScout(channelIds, useAgent, minHours));
    if (!alive(self))
        co_return run;
    // The new run goes first and an older copy with its id is skipped: [B, A] with A returned
    // becomes [A, B].
    QList<epg::ScoutRun> runs{run};
    for (const auto& old : m_runs) {
        if (old.id() != run.id())
            runs.append(old);
    }
    m_runs = std::move(runs);
    m_focus = run;
    // These proposals were loaded for the earlier focus.
    m_candidates.clear();
    m_unavailable = false;
    notifyListeners();
    co_return run;
}

QCoro::Task<epg::ScoutRun> ScoutStore::cancel(epg::ScoutRun run)
{
    QPointer<BaseStore> self(this);
    auto updated = co_await act(api()->cancelScout(qstr(run.id())));
    if (!alive(self))
        co_return updated;
    // The entry is replaced where it stands, so the order of the list doesn't change.
    for (auto& stored : m_runs) {
        if (stored.id() == run.id())
            stored = updated;
    }
    if (m_focus && m_focus->id() == run.id())
        m_focus = updated;
    notifyListeners();
    co_return updated;
}

QCoro::Task<epg::Source> ScoutStore::acceptCandidate(epg::Proposal proposal)
{
    QPointer<BaseStore> self(this);
    auto source = co_await act(api()->acceptProposal(qstr(proposal.id())));
    // The candidates are asked for again so that the decided proposal shows as the server now has
    // it. A failed refresh is swallowed further down and doesn't hide the result.
    if (alive(self))
        co_await refreshCandidates();
    co_return source;
}

QCoro::Task<epg::Proposal> ScoutStore::dismissCandidate(epg::Proposal proposal)
{
    QPointer<BaseStore> self(this);
    auto dismissed = co_await act(api()->dismissProposal(qstr(proposal.id())));
    if (alive(self))
        co_await refreshCandidates();
    co_return dismissed;
}
