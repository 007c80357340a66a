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
        co_return;
    QPointer<BaseStore> self(this);
    const QString channelId = m_channelId;
    if (!quiet) {
        setLoading(true);
        notifyListeners();
    }
    std::optional<ApiError> failure;
    QList<epg::Pattern> patterns;
    try {
        QCoro::Task<QList<epg::Pattern>> listing = api()->listPatterns(channelId);
        patterns = co_await std::move(listing);
    } catch (...) {
        failure = ApiError::from(std::current_exception());
    }
    // The flags belong to the current channel's own load.
    if (!alive(self) || m_channelId != channelId)
        co_return;
    if (failure) {
        setError(std::move(failure));
    } else {
        m_patterns = std::move(patterns);
        setError(std::nullopt);
        setLoaded(true);
    }
    setLoading(false);
    notifyListeners();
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
