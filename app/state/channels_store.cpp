#include "state/channels_store.h"

#include <algorithm>
#include <numeric>
#include <vector>

#include "api/epg_api.h"

namespace {
// Gives each row the place of its text among all rows' texts (equal texts share one), in
// code-unit order of the lower-cased text: the order the table sorts texts in.
template <class Text>
void rank(QList<ChannelsStore::Row>& rows, Text text, int ChannelsStore::Row::*field)
{
    std::vector<qsizetype> order(rows.size());
    std::iota(order.begin(), order.end(), 0);
    std::sort(order.begin(), order.end(), [&](qsizetype a, qsizetype b) { return text(a) < text(b); });
    int place = 0;
    for (qsizetype i = 0; i < qsizetype(order.size()); ++i) {
        if (i > 0 && text(order[i - 1]) != text(order[i]))
            ++place;
        rows[order[i]].*field = place;
    }
}
}  // namespace

std::shared_ptr<const ChannelsStore::Snapshot> ChannelsStore::Snapshot::of(QList<epg::ChannelHealth> channels)
{
    auto snapshot = std::make_shared<Snapshot>();
    snapshot->channels = std::move(channels);
    const QList<epg::ChannelHealth>& list = snapshot->channels;
    QList<Row>& rows = snapshot->rows;
    rows.resize(list.size());
    snapshot->positions.reserve(list.size());
    std::vector<QString> errors(list.size());
    for (qsizetype i = 0; i < list.size(); ++i) {
        Row& row = rows[i];
        row.id = QString::fromStdString(list[i].id());
        const QString name = QString::fromStdString(list[i].name());
        row.title = name.isEmpty() ? row.id : name;
        row.idLower = row.id.toLower();
        row.nameLower = name.toLower();
        errors[i] = QString::fromStdString(list[i].last_error()).toLower();
        if (!snapshot->positions.contains(row.id))
            snapshot->positions.insert(row.id, i);
        snapshot->noSourceCount += isNoSource(list[i]) ? 1 : 0;
        snapshot->pendingTotal += list[i].pending_revisions();
    }
    rank(rows, [&](qsizetype i) -> const QString& { return rows[i].nameLower; }, &Row::nameRank);
    rank(rows, [&](qsizetype i) -> const QString& { return errors[i]; }, &Row::errorRank);
    return snapshot;
}

QCoro::Task<> ChannelsStore::reload(bool quiet)
{
    return load([this] { return fetch(); }, quiet);
}

QCoro::Task<> ChannelsStore::fetch()
{
    QPointer<BaseStore> self(this);
    auto channels = co_await api()->listChannels();
    if (alive(self))
        m_snapshot = Snapshot::of(std::move(channels));
}

void ChannelsStore::setFilters(std::optional<ChannelFilter> filter, std::optional<QString> text)
{
    if (filter)
        m_filter = *filter;
    if (text) {
        m_text = *text;
        m_query = m_text.trimmed().toLower();
    }
    notifyListeners();
}

QList<epg::ChannelHealth> ChannelsStore::filtered() const
{
    QList<epg::ChannelHealth> out;
    for (qsizetype position : filteredPositions())
        out.append(m_snapshot->channels[position]);
    return out;
}

QList<qsizetype> ChannelsStore::filteredPositions() const
{
    const Snapshot& snapshot = *m_snapshot;
    QList<qsizetype> out;
    out.reserve(snapshot.rows.size());
    for (qsizetype i = 0; i < snapshot.rows.size(); ++i) {
        if (!passesQuickFilter(snapshot.channels[i]))
            continue;
        const Row& row = snapshot.rows[i];
        if (m_query.isEmpty() || row.idLower.contains(m_query) || row.nameLower.contains(m_query))
            out.append(i);
    }
    return out;
}

bool ChannelsStore::matches(const epg::ChannelHealth& channel) const
{
    if (!passesQuickFilter(channel))
        return false;
    if (m_query.isEmpty())
        return true;
    return QString::fromStdString(channel.id()).toLower().contains(m_query)
        || QString::fromStdString(channel.name()).toLower().contains(m_query);
}

bool ChannelsStore::passesQuickFilter(const epg::ChannelHealth& channel) const
{
    switch (m_filter) {
    case ChannelFilter::all: return true;
    case ChannelFilter::noSource: return isNoSource(channel);
    case ChannelFilter::stale: return isStale(channel);
    case ChannelFilter::errors: return hasError(channel);
    case ChannelFilter::pending: return channel.pending_revisions() != 0;
    }
    return true;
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

std::optional<epg::ChannelHealth> ChannelsStore::byId(const QString& id) const
{
    const auto found = m_snapshot->positions.constFind(id);
    if (found == m_snapshot->positions.cend())
        return std::nullopt;
    return m_snapshot->channels[*found];
}

QCoro::Task<epg::ChannelHealth> ChannelsStore::setMode(epg::ChannelHealth channel, epg::ChannelMode mode)
{
    QPointer<BaseStore> self(this);
    auto write = act(api()->setMode(QString::fromStdString(channel.id()), mode, channel.version()));
    auto updated = co_await std::move(write);
    if (!alive(self))
        co_return updated;
    const auto found = m_snapshot->positions.constFind(QString::fromStdString(updated.id()));
    if (found != m_snapshot->positions.cend()) {
        QList<epg::ChannelHealth> channels = m_snapshot->channels;
        channels[*found] = updated;
        m_snapshot = Snapshot::of(std::move(channels));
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
        auto fetch = act(api()->fetchNow(channelId));
        revision = co_await std::move(fetch);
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
