#pragma once

#include <memory>
#include <optional>

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include "api/wire/channels.h"
#include "api/wire/revisions.h"
#include "state/base_store.h"

// The quick filters of the channel list, in the order the screen shows them.
enum class ChannelFilter { all, noSource, stale, errors, pending };

// Every channel with its guide health, for the whole workspace; other screens read names
// and health from here too.
class ChannelsStore : public BaseStore {
    Q_OBJECT
public:
    // A channel as the channel table filters and sorts it. The texts are converted and
    // lower-cased once per list rather than at every keystroke.
    struct Row {
        QString id;
        QString title;  // the name, or the id when the name is empty
        QString idLower;
        QString nameLower;
        // Sort keys: the place of the lower-cased name (and last error) among all stored
        // channels, equal texts sharing one, so that a sort by text compares numbers.
        int nameRank = 0;
        int errorRank = 0;
    };

    // The stored list at one moment with its rows, in the same order. It never changes once
    // made: a table keeps the snapshot it shows while the store moves on to a newer one.
    struct Snapshot {
        QList<epg::ChannelHealth> channels;
        QList<Row> rows;
        QHash<QString, qsizetype> positions;  // the first position of each id
        int noSourceCount = 0;
        int pendingTotal = 0;

        // When `previous` holds the same channel ids and names at the same positions, its
        // rows are reused.
        static std::shared_ptr<const Snapshot> of(QList<epg::ChannelHealth> channels,
                                                  const Snapshot* previous = nullptr);
    };

    using BaseStore::BaseStore;

    const QList<epg::ChannelHealth>& channels() const { return m_snapshot->channels; }
    std::shared_ptr<const Snapshot> snapshot() const { return m_snapshot; }
    const QString& text() const { return m_text; }
    ChannelFilter filter() const { return m_filter; }
    const QSet<QString>& fetching() const { return m_fetching; }

    QCoro::Task<> reload(bool quiet = false);
    void setFilters(std::optional<ChannelFilter> filter, std::optional<QString> text = std::nullopt);

    QList<epg::ChannelHealth> filtered() const;
    // The snapshot positions of the channels that pass the filters, in stored order.
    QList<qsizetype> filteredPositions() const;
    bool matches(const epg::ChannelHealth& channel) const;

    static bool isNoSource(const epg::ChannelHealth& channel);
    static bool isStale(const epg::ChannelHealth& channel);
    static bool hasError(const epg::ChannelHealth& channel);

    // Over all stored channels, whatever the filters.
    int noSourceCount() const { return m_snapshot->noSourceCount; }
    int pendingTotal() const { return m_snapshot->pendingTotal; }
    std::optional<epg::ChannelHealth> byId(const QString& id) const;

    // Replaces the channel's record in place with the server's answer (no reload).
    QCoro::Task<epg::ChannelHealth> setMode(epg::ChannelHealth channel, epg::ChannelMode mode);
    QCoro::Task<epg::Revision> fetchNow(QString channelId);

private:
    QCoro::Task<> fetch();
    bool passesQuickFilter(const epg::ChannelHealth& channel) const;

    std::shared_ptr<const Snapshot> m_snapshot = Snapshot::of({});
    QString m_text;
    QString m_query;  // m_text trimmed and lower-cased
    ChannelFilter m_filter = ChannelFilter::all;
    QSet<QString> m_fetching;
};
