#include "state/patterns_store.h"

#include "api/epg_api.h"

QCoro::Task<> PatternsStore::setChannel(QString id)
{
    m_channelId = std::move(id);
    m_patterns.clear();
    setLoaded(false);
    notifyListeners();
    return reload();
}

QCoro::Task<> PatternsStore::reload(bool quiet)
{
    if (m_channelId.isEmpty())
        return nothing();
    return load([this, channelId = m_channelId] { return fetch(channelId); }, quiet);
}

QCoro::Task<> PatternsStore::fetch(QString channelId)
{
    QPointer<BaseStore> self(this);
    auto patterns = co_await api()->listPatterns(channelId);
    if (alive(self) && m_channelId == channelId)
        m_patterns = std::move(patterns);
}

QCoro::Task<epg::Pattern> PatternsStore::save(epg::Pattern pattern)
{
    QPointer<BaseStore> self(this);
    const bool isNew = pattern.id().empty();
    const qint64 version = pattern.version();
    epg::Pattern saved;
    if (isNew)
        saved = co_await act(api()->createPattern(std::move(pattern)));
    else
        saved = co_await act(api()->updatePattern(std::move(pattern), version));
    if (alive(self))
        co_await reload(true);
    co_return saved;
}

QCoro::Task<> PatternsStore::remove(epg::Pattern pattern)
{
    QPointer<BaseStore> self(this);
    co_await act(api()->deletePattern(QString::fromStdString(pattern.id()), pattern.version()));
    if (alive(self))
        co_await reload(true);
}
