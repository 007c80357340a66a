#pragma once

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include "api/wire/revisions.h"
#include "state/base_store.h"
#include "state/decide_result.h"

// The revisions waiting for a decision (pending ones only, whatever else the server lists),
// the diffs loaded so far, and the decisions.
class ReviewStore : public BaseStore {
    Q_OBJECT
public:
    using BaseStore::BaseStore;

    const QList<epg::Revision>& revisions() const { return m_revisions; }
    const QHash<qint64, epg::RevisionDiff>& diffs() const { return m_diffs; }
    const QHash<qint64, QString>& diffErrors() const { return m_diffErrors; }
    const QSet<qint64>& loadingDiffs() const { return m_loadingDiffs; }

    QCoro::Task<> reload(bool quiet = false);
    // Loads a diff once; a failure is kept per revision and a later call retries.
    QCoro::Task<> loadDiff(qint64 id);
    // Decide one revision after the other; a failure of one never stops the rest, and a
    // decision never fails as a whole.
    QCoro::Task<DecideResult> accept(QList<epg::Revision> revisions);
    QCoro::Task<DecideResult> reject(QList<epg::Revision> revisions, QString reason);

private:
    QCoro::Task<> fetch();
    QCoro::Task<DecideResult> decide(QList<epg::Revision> revisions, bool accepting, QString reason);

    QList<epg::Revision> m_revisions;
    QHash<qint64, epg::RevisionDiff> m_diffs;
    QHash<qint64, QString> m_diffErrors;
    QSet<qint64> m_loadingDiffs;
};
