#pragma once

#include <optional>

#include <QList>
#include <QString>

#include "api/wire/sources.h"
#include "state/base_store.h"

// The sources and proposals of the chosen channel, and the state of a feed probe.
// Only the newest request counts: a slow answer for a channel the user has left, for a
// reload that a later one overtook, or for a probe that a later probe, a cleared probe or
// another channel replaced is dropped, failures included.
class SourcesStore : public BaseStore {
    Q_OBJECT
public:
    using BaseStore::BaseStore;

    const QString& channelId() const { return m_channelId; }
    const QList<epg::Source>& sources() const { return m_sources; }
    const QList<epg::Proposal>& proposals() const { return m_proposals; }
    bool includeDismissed() const { return m_includeDismissed; }
    const std::optional<epg::ProbeFeedResponse>& probeResult() const { return m_probeResult; }
    bool probing() const { return m_probing; }
    const std::optional<QString>& probeError() const { return m_probeError; }

    QCoro::Task<> reload(bool quiet = false);
    QCoro::Task<> setChannel(QString id);
    QCoro::Task<> setIncludeDismissed(bool include);

    QCoro::Task<epg::Source> approve(epg::Source source, epg::SourceUse use);
    QCoro::Task<epg::Source> setPrimary(epg::Source source);
    QCoro::Task<epg::Source> add(epg::Source source);
    QCoro::Task<epg::Source> acceptProposal(epg::Proposal proposal);
    QCoro::Task<epg::Proposal> dismissProposal(epg::Proposal proposal);

    // Never fails: a failure becomes the probe error.
    QCoro::Task<> probeUrl(QString url, QString kind);
    void clearProbe();

private:
    QCoro::Task<> fetch(quint64 generation, QString channelId, bool includeDismissed, bool quiet);
    // Forgets the probe, and any answer still to come for it.
    void dropProbe();
    template <typename T>
    QCoro::Task<T> writeThenReload(QCoro::Task<T> write);

    QString m_channelId;
    QList<epg::Source> m_sources;
    QList<epg::Proposal> m_proposals;
    bool m_includeDismissed = false;
    std::optional<epg::ProbeFeedResponse> m_probeResult;
    bool m_probing = false;
    std::optional<QString> m_probeError;
    quint64 m_listGeneration = 0;
    quint64 m_probeGeneration = 0;
};
