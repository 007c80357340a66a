#pragma once

#include <QList>
#include <QString>

#include "api/wire/patterns.h"
#include "state/base_store.h"

// The weekly patterns of the chosen channel and their writes. A list, or a failure, that
// arrives for a channel no longer chosen is dropped: it says nothing about the current one.
class PatternsStore : public BaseStore {
    Q_OBJECT
public:
    using BaseStore::BaseStore;

    const QString& channelId() const { return m_channelId; }
    const QList<epg::Pattern>& patterns() const { return m_patterns; }

    QCoro::Task<> setChannel(QString id);
    QCoro::Task<> reload(bool quiet = false);
    // Creates a pattern without an id, updates one with an id; returns the server's copy.
    QCoro::Task<epg::Pattern> save(epg::Pattern pattern);
    QCoro::Task<> remove(epg::Pattern pattern);

private:
    QString m_channelId;
    QList<epg::Pattern> m_patterns;
};
