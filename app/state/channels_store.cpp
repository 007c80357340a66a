/*
 * Turns each channel list into a snapshot with lower-cased texts, sort ranks, an id index and
 * totals, then filters and looks up channels on it. reload() and setMode() never edit a snapshot:
 * they build a new one with Snapshot::of(), handing it the old one so that unchanged work carries
 * over, and swap the pointer. Rows and channels share their indexes, so a filtered position is
 * valid for both. fetchNow() leaves the snapshot alone and tracks the ids being fetched.
 */
#include "state/channels_store.h"

#include <algorithm>
#include <vector>

#include "api/epg_api.h"
#include "util/std_string.h"

namespace {
using Row = ChannelsStore::Row;

// Gives each listed row the place of its text among the listed texts, counting from
// `first` (equal texts share one), in code-unit order of the lower-cased texts: the order
// the table sorts texts in.
void rank(std::vector<std::pair<QStringView, qsizetype>> keyed, QList<Row>& rows, int Row::*field, int first)
{
    std::sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    int place = first;
    // The place moves on only when the text differs from the one before: "a", "b", "b", "c"
    // counted from 0 get 0, 1, 1, 2.
    for (std::size_t i = 0; i < keyed.size(); ++i) {
        if (i > 0 && keyed[i - 1].first != keyed[i].first)
            ++place;
        rows[keyed[i].second].*field = place;
    }
}

// The search: `query` (trimmed and lower-cased; empty matches all) within the lower-cased
// id, or else within the lower-cased name.
bool matchesQuery(const QString& query, const QString& idLower, const QString& nameLower)
{
    return query.isEmpty() || idLower.contains(query) || nameLower.contains(query);
}

bool sameNames(const QList<epg::ChannelHealth>& a, const QList<epg::ChannelHealth>& b)
{
    // With both ends given, lists of different length compare unequal. Order counts too, because
    // rows are reused by index.
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](const auto& x, const auto& y) { return x.id() == y.id() && x.name() == y.name(); });
}

bool sameErrors(const QList<epg::ChannelHealth>& a, const QList<epg::ChannelHealth>& b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](const auto& x, const auto& y) { return x.last_error() == y.last_error(); });
}
}  // namespace

std::shared_ptr<const ChannelsStore::Snapshot> ChannelsStore::Snapshot::of(QList<epg::ChannelHealth> channels,
                                                                           const Snapshot* previous)
{
    auto snapshot = std::make_shared<Snapshot>();
    snapshot->channels = std::move(channels);
    const QList<epg::ChannelHealth>& list = snapshot->channels;
    QList<Row>& rows = snapshot->rows;
    // A reload mostly brings the same channels under the same names with new health: their
    // rows, positions and name places carry over, and so do the error places while no
    // error text changed.
    const bool namesKept = previous && sameNames(previous->channels, list);
    if (namesKept) {
        // The copied list shares its storage until a rank is written below; that write detaches
        // it, so the previous snapshot keeps its own error ranks.
        rows = previous->rows;
        snapshot->positions = previous->positions;
    } else {
        rows.resize(list.size());
        snapshot->positions.reserve(list.size());
        std::vector<std::pair<QStringView, qsizetype>> names;
        names.reserve(list.size());
        for (qsizetype i = list.size() - 1; i >= 0; --i) {
            Row& row = rows[i];
            row.id = qstr(list[i].id());
            const QString name = qstr(list[i].name());
            // Only the title falls back to the id. nameLower stays empty for a nameless channel,
            // so such channels share name rank 0 and a search finds them by id alone.
            row.title = name.isEmpty() ? row.id : name;
            row.idLower = row.id.toLower();
            row.nameLower = name.toLower();
            // Walking backwards, the last write for an id is its first position.
            snapshot->positions.insert(row.id, i);
        }
        // The views point into the rows' own strings, so they are taken once all rows are filled;
        // rank() then writes nothing but the integer field.
        for (qsizetype i = 0; i < rows.size(); ++i)
            names.emplace_back(rows[i].nameLower, i);
        rank(std::move(names), rows, &Row::nameRank, 0);
    }
    // The order of the test matters: `previous` may be null unless namesKept holds.
    if (!namesKept || !sameErrors(previous->channels, list)) {
        // Most channels have no error; they share the first place.
        std::vector<QString> lowered;
        std::vector<std::pair<QStringView, qsizetype>> errors;
        for (qsizetype i = 0; i < list.size(); ++i) {
            rows[i].errorRank = 0;
            if (!list[i].last_error().empty())
                lowered.push_back(qstr(list[i].last_error()).toLower());
        }
        errors.reserve(lowered.size());
        // Repeats the test of the first pass, so `next` stays in step with `lowered`. For the
        // errors "", "Timeout", "404", "timeout" the ranks become 0, 2, 1, 2.
        for (qsizetype i = 0, next = 0; i < list.size(); ++i) {
            if (!list[i].last_error().empty())
                errors.emplace_back(lowered[next++], i);
        }
        rank(std::move(errors), rows, &Row::errorRank, 1);
    }
    // Counted afresh for every snapshot, since health can change while the names stay the same.
    for (const epg::ChannelHealth& channel : list) {
        snapshot->noSourceCount += isNoSource(channel) ? 1 : 0;
        snapshot->pendingTotal += channel.pending_revisions();
    }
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
    // The old snapshot is released only after of() has returned, so the raw pointer to it holds
    // for the whole call.
    if (alive(self))
        m_snapshot = Snapshot::of(std::move(channels), m_snapshot.get());
}

void ChannelsStore::setFilters(std::optional<ChannelFilter> filter, std::optional<QString> text)
{
    // nullopt keeps the current value, whereas an empty text clears the search. The query is
    // normalised once here, so "  News " is matched as "news".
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
    // The positions returned are indexes into this snapshot. A caller that keeps them must keep
    // the same snapshot() too, as a reload can reorder the list.
    const Snapshot& snapshot = *m_snapshot;
    QList<qsizetype> out;
    out.reserve(snapshot.rows.size());
    for (qsizetype i = 0; i < snapshot.rows.size(); ++i) {
        if (!passesQuickFilter(snapshot.channels[i]))
            continue;
        const Row& row = snapshot.rows[i];
        if (matchesQuery(m_query, row.idLower, row.nameLower))
            out.append(i);
    }
    return out;
}

bool ChannelsStore::matches(const epg::ChannelHealth& channel) const
{
    // Converts the texts itself instead of using a row, so it also works for a channel that is not
    // in the stored list. An empty query skips the conversion.
    return passesQuickFilter(channel)
           && (m_query.isEmpty()
               || matchesQuery(m_query, qstr(channel.id()).toLower(), qstr(channel.name()).toLower()));
}

bool ChannelsStore::passesQuickFilter(const epg::ChannelHealth& channel) const
{
    switch (m_filter) {
    case ChannelFilter::all:
        return true;
    case ChannelFilter::noSource:
        return isNoSource(channel);
    case ChannelFilter::stale:
        return isStale(channel);
    case ChannelFilter::errors:
        return hasError(channel);
    case ChannelFilter::pending:
        return channel.pending_revisions() != 0;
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
    // The version sent is that of the record the caller holds, not of the one stored now.
    auto write = act(api()->setMode(qstr(channel.id()), mode, channel.version()));
    // A failed write throws here, before the snapshot is touched or a listener is told.
    auto updated = co_await std::move(write);
    if (!alive(self))
        co_return updated;
    // Looked up after the wait, because a reload may have replaced the snapshot meanwhile. An id
    // no longer listed changes nothing, but the caller still gets the answer.
    const auto found = m_snapshot->positions.constFind(qstr(updated.id()));
    if (found != m_snapshot->positions.cend()) {
        QList<epg::ChannelHealth> channels = m_snapshot->channels;
        channels[*found] = updated;
        // Going through of() also brings the error ranks and the totals up to date with the new
        // record.
        m_snapshot = Snapshot::of(std::move(channels), m_snapshot.get());
    }
    notifyListeners();
    co_return updated;
}

QCoro::Task<epg::Revision> ChannelsStore::fetchNow(QString channelId)
{
    QPointer<BaseStore> self(this);
    m_fetching.insert(channelId);
    notifyListeners();
    // The failure is captured rather than thrown, so the id leaves the fetching set on failure as
    // well; it is thrown at the end, even when the store has gone.
    QCoro::Task<Attempt<epg::Revision>> fetching = attempt(api()->fetchNow(channelId));
    Attempt<epg::Revision> fetched = co_await std::move(fetching);
    if (alive(self)) {
        m_fetching.remove(channelId);
        notifyListeners();
    }
    if (fetched.error)
        throw std::move(*fetched.error);
    co_return std::move(*fetched.value);
}
