#include "state/sources_store.h"

#include "api/epg_api.h"
#include "util/std_string.h"

QCoro::Task<> SourcesStore::reload(bool quiet)
{
    if (m_channelId.isEmpty())
        return nothing();
    return fetch(++m_listGeneration, m_channelId, m_includeDismissed, quiet);
}

// Shares the load flags with BaseStore::load, but only the newest reload may set them: an
// answer for a channel the user has left, or one overtaken by a later reload, changes
// nothing, neither the lists nor the error nor the loading state.
QCoro::Task<> SourcesStore::fetch(quint64 generation, QString channelId, bool includeDismissed, bool quiet)
{
    QPointer<BaseStore> self(this);
    if (!quiet) {
        setLoading(true);
        notifyListeners();
    }
    // Both requests leave before either answer is awaited.
    auto sourcesTask = api()->listSources(channelId);
    auto proposalsTask = api()->listProposals(channelId, includeDismissed);
    std::exception_ptr failure;
    QList<epg::Source> sources;
    QList<epg::Proposal> proposals;
    try {
        sources = co_await std::move(sourcesTask);
    } catch (...) {
        failure = std::current_exception();
    }
    try {
        proposals = co_await std::move(proposalsTask);
    } catch (...) {
        if (!failure)
            failure = std::current_exception();
    }
    if (!alive(self) || generation != m_listGeneration)
        co_return;
    if (failure) {
        setError(ApiError::from(failure));
    } else {
        m_sources = std::move(sources);
        m_proposals = std::move(proposals);
        setError(std::nullopt);
        setLoaded(true);
    }
    setLoading(false);
    notifyListeners();
}

QCoro::Task<> SourcesStore::setChannel(QString id)
{
    m_channelId = std::move(id);
    m_sources.clear();
    m_proposals.clear();
    // Nothing asked for the channel left may show for this one: its reload failure, its
    // probe's result or failure. The loaded flag stays, so the lists read as empty at once.
    setError(std::nullopt);
    dropProbe();
    notifyListeners();
    return reload();
}

QCoro::Task<> SourcesStore::setIncludeDismissed(bool include)
{
    m_includeDismissed = include;
    return reload();
}

template <typename T>
QCoro::Task<T> SourcesStore::writeThenReload(QCoro::Task<T> write)
{
    QPointer<BaseStore> self(this);
    auto written = act(std::move(write));
    auto result = co_await std::move(written);
    if (alive(self)) {
        auto reloaded = reload(true);
        co_await std::move(reloaded);
    }
    co_return result;
}

QCoro::Task<epg::Source> SourcesStore::approve(epg::Source source, epg::SourceUse use)
{
    return writeThenReload(api()->approve(qstr(source.id()), use, source.version()));
}

QCoro::Task<epg::Source> SourcesStore::setPrimary(epg::Source source)
{
    return writeThenReload(api()->setPrimary(qstr(source.id()), source.version()));
}

QCoro::Task<epg::Source> SourcesStore::add(epg::Source source)
{
    return writeThenReload(api()->addSource(std::move(source)));
}

QCoro::Task<epg::Source> SourcesStore::acceptProposal(epg::Proposal proposal)
{
    return writeThenReload(api()->acceptProposal(qstr(proposal.id())));
}

QCoro::Task<epg::Proposal> SourcesStore::dismissProposal(epg::Proposal proposal)
{
    return writeThenReload(api()->dismissProposal(qstr(proposal.id())));
}

QCoro::Task<> SourcesStore::probeUrl(QString url, QString kind)
{
    QPointer<BaseStore> self(this);
    // A newer probe, a cleared probe or another channel makes this one's answer stale.
    const quint64 generation = ++m_probeGeneration;
    m_probing = true;
    m_probeError.reset();
    m_probeResult.reset();
    notifyListeners();
    std::optional<epg::ProbeFeedResponse> result;
    std::optional<ApiError> failure;
    try {
        auto probe = api()->probeFeed(url.trimmed(), kind);
        result = co_await std::move(probe);
    } catch (...) {
        failure = ApiError::from(std::current_exception());
    }
    if (!alive(self) || generation != m_probeGeneration)
        co_return;
    if (result)
        m_probeResult = std::move(result);
    else
        m_probeError = failure->message();
    m_probing = false;
    notifyListeners();
}

void SourcesStore::clearProbe()
{
    dropProbe();
    notifyListeners();
}

void SourcesStore::dropProbe()
{
    ++m_probeGeneration;
    m_probing = false;
    m_probeResult.reset();
    m_probeError.reset();
}
