/*
 * Loads the weekly patterns of the chosen channel and sends changes to the server. A successful
 * write ends in a quiet reload, so the list is taken from the server and not patched here.
 */
#include "state/patterns_store.h"

#include "api/attempt.h"
#include "api/epg_api.h"
#include "util/std_string.h"

// The old rows go and listeners hear of it before the fetch, so they don't appear under the new
// id. With an empty id, reload returns at once and the list stays empty.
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
    // A failure comes back as a value, so the channel check runs before either outcome is applied.
    QCoro::Task<Attempt<QList<epg::Pattern>>> listing = attempt(api()->listPatterns(channelId));
    Attempt<QList<epg::Pattern>> listed = co_await std::move(listing);
    // The flags belong to the current channel's own load.
    if (!alive(self) || m_channelId != channelId)
        co_return;
    if (listed.error) {
        setError(std::move(listed.error));
    } else {
        m_patterns = std::move(*listed.value);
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
    // Read first, because the pattern is moved into the call that also needs its version.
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
    co_await act(api()->deletePattern(qstr(pattern.id()), pattern.version()));
    if (alive(self))
        co_await reload(true);
}
