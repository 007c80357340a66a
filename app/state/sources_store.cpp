#include "state/sources_store.h"

#include "api/epg_api.h"

QCoro::Task<> SourcesStore::reload(bool quiet)
{
    if (m_channelId.isEmpty())
        return nothing();
    return load([this, channelId = m_channelId, dismissed = m_includeDismissed] { return fetch(channelId, dismissed); },
                quiet);
}

QCoro::Task<> SourcesStore::fetch(QString channelId, bool includeDismissed)
{
    QPointer<BaseStore> self(this);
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
    if (failure)
        std::rethrow_exception(failure);
    if (!alive(self) || m_channelId != channelId)
        co_return;
    m_sources = std::move(sources);
    m_proposals = std::move(proposals);
}

QCoro::Task<> SourcesStore::setChannel(QString id)
{
    m_channelId = std::move(id);
    m_sources.clear();
    m_proposals.clear();
    m_probeResult.reset();
    m_probeError.reset();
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
    auto result = co_await act(std::move(write));
    if (alive(self))
        co_await reload(true);
    co_return result;
}

QCoro::Task<epg::Source> SourcesStore::approve(epg::Source source, epg::SourceUse use)
{
    return writeThenReload(api()->approve(QString::fromStdString(source.id()), use, source.version()));
}

QCoro::Task<epg::Source> SourcesStore::setPrimary(epg::Source source)
{
    return writeThenReload(api()->setPrimary(QString::fromStdString(source.id()), source.version()));
}

QCoro::Task<epg::Source> SourcesStore::add(epg::Source source)
{
    return writeThenReload(api()->addSource(std::move(source)));
}

QCoro::Task<epg::Source> SourcesStore::acceptProposal(epg::Proposal proposal)
{
    return writeThenReload(api()->acceptProposal(QString::fromStdString(proposal.id())));
}

QCoro::Task<epg::Proposal> SourcesStore::dismissProposal(epg::Proposal proposal)
{
    return writeThenReload(api()->dismissProposal(QString::fromStdString(proposal.id())));
}

QCoro::Task<> SourcesStore::probeUrl(QString url, QString kind)
{
    QPointer<BaseStore> self(this);
    m_probing = true;
    m_probeError.reset();
    m_probeResult.reset();
    notifyListeners();
    std::optional<epg::ProbeFeedResponse> result;
    std::optional<ApiError> failure;
    try {
        result = co_await api()->probeFeed(url.trimmed(), kind);
    } catch (...) {
        failure = ApiError::from(std::current_exception());
    }
    if (!alive(self))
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
    m_probeResult.reset();
    m_probeError.reset();
    notifyListeners();
}
