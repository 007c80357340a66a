#include "state/channels_store.h"

#include <algorithm>

#include "api/epg_api.h"

QCoro::Task<> ChannelsStore::reload(bool quiet)
{
    return load([this] { return fetch(); }, quiet);
}

QCoro::Task<> ChannelsStore::fetch()
{
    QPointer<BaseStore> self(this);
    auto channels = co_await api()->listChannels();
    if (alive(self))
        m_channels = std::move(channels);
}

void ChannelsStore::setFilters(std::optional<ChannelFilter> filter, std::optional<QString> text)
{
    if (filter)
        m_filter = *filter;
    if (text)
        m_text = *text;
    notifyListeners();
}

QList<epg::ChannelHealth> ChannelsStore::filtered() const
{
    QList<epg::ChannelHealth> out;
    for (const auto& channel : m_channels) {
        if (matches(channel))
            out.append(channel);
    }
    return out;
}

bool ChannelsStore::matches(const epg::ChannelHealth& channel) const
{
    switch (m_filter) {
    case ChannelFilter::all: break;
    case ChannelFilter::noSource:
        if (!isNoSource(channel))
            return false;
        break;
    case ChannelFilter::stale:
        if (!isStale(channel))
            return false;
        break;
    case ChannelFilter::errors:
        if (!hasError(channel))
            return false;
        break;
    case ChannelFilter::pending:
        if (channel.pending_revisions() == 0)
            return false;
        break;
    }
    const QString q = m_text.trimmed().toLower();
    if (q.isEmpty())
        return true;
    return QString::fromStdString(channel.id()).toLower().contains(q)
        || QString::fromStdString(channel.name()).toLower().contains(q);
}

bool ChannelsStore::isNoSource(const epg::ChannelHealth& channel)
{
    return channel.source_state() == epg::SOURCE_STATE_NONE;
}

bool ChannelsStore::isStale(const epg::ChannelHealth& channel)
{
    // NaN compares false, so a value that is not a number is not stale.
    return channel.hours_covered_now() < 24;
}

bool ChannelsStore::hasError(const epg::ChannelHealth& channel)
{
    return !channel.last_error().empty();
}

int ChannelsStore::noSourceCount() const
{
    return int(std::count_if(m_channels.begin(), m_channels.end(), isNoSource));
}

int ChannelsStore::pendingTotal() const
{
    int total = 0;
    for (const auto& channel : m_channels)
        total += channel.pending_revisions();
    return total;
}

std::optional<epg::ChannelHealth> ChannelsStore::byId(const QString& id) const
{
    const std::string key = id.toStdString();
    for (const auto& channel : m_channels) {
        if (channel.id() == key)
            return channel;
    }
    return std::nullopt;
}

QCoro::Task<epg::ChannelHealth> ChannelsStore::setMode(epg::ChannelHealth channel, epg::ChannelMode mode)
{
    QPointer<BaseStore> self(this);
    auto updated = co_await act(api()->setMode(QString::fromStdString(channel.id()), mode, channel.version()));
    if (!alive(self))
        co_return updated;
    for (auto& stored : m_channels) {
        if (stored.id() == updated.id()) {
            stored = updated;
            break;
        }
    }
    notifyListeners();
    co_return updated;
}

QCoro::Task<epg::Revision> ChannelsStore::fetchNow(QString channelId)
{
    QPointer<BaseStore> self(this);
    m_fetching.insert(channelId);
    notifyListeners();
    std::exception_ptr failure;
    epg::Revision revision;
    try {
        revision = co_await act(api()->fetchNow(channelId));
    } catch (...) {
        failure = std::current_exception();
    }
    if (alive(self)) {
        m_fetching.remove(channelId);
        notifyListeners();
    }
    if (failure)
        std::rethrow_exception(failure);
    co_return revision;
}
