#pragma once

#include <optional>

#include <QList>
#include <QSet>
#include <QString>

#include "api/wire.h"
#include "state/base_store.h"

// The quick filters of the channel list, in the order the screen shows them.
enum class ChannelFilter { all, noSource, stale, errors, pending };

// Every channel with its guide health, for the whole workspace; other screens read names
// and health from here too.
class ChannelsStore : public BaseStore {
    Q_OBJECT
public:
    using BaseStore::BaseStore;

    const QList<epg::ChannelHealth>& channels() const { return m_channels; }
    const QString& text() const { return m_text; }
    ChannelFilter filter() const { return m_filter; }
    const QSet<QString>& fetching() const { return m_fetching; }

    QCoro::Task<> reload(bool quiet = false);
    void setFilters(std::optional<ChannelFilter> filter, std::optional<QString> text = std::nullopt);

    QList<epg::ChannelHealth> filtered() const;
    bool matches(const epg::ChannelHealth& channel) const;

    static bool isNoSource(const epg::ChannelHealth& channel);
    static bool isStale(const epg::ChannelHealth& channel);
    static bool hasError(const epg::ChannelHealth& channel);

    // Over all stored channels, whatever the filters.
    int noSourceCount() const;
    int pendingTotal() const;
    std::optional<epg::ChannelHealth> byId(const QString& id) const;

    // Replaces the channel's record in place with the server's answer (no reload).
    QCoro::Task<epg::ChannelHealth> setMode(epg::ChannelHealth channel, epg::ChannelMode mode);
    QCoro::Task<epg::Revision> fetchNow(QString channelId);

private:
    QCoro::Task<> fetch();

    QList<epg::ChannelHealth> m_channels;
    QString m_text;
    ChannelFilter m_filter = ChannelFilter::all;
    QSet<QString> m_fetching;
};
