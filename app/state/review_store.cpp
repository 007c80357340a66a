/*
 * Keeps the queue of pending revisions, fetches diffs on demand and sends decisions one by one. A
 * round of decisions ends in a quiet reload, and that is how decided revisions leave the queue.
 */
#include "state/review_store.h"

#include "api/epg_api.h"

QCoro::Task<> ReviewStore::reload(bool quiet)
{
    return load([this] { return fetch(); }, quiet);
}

QCoro::Task<> ReviewStore::fetch()
{
    QPointer<BaseStore> self(this);
    auto revisions = co_await api()->listRevisions();
    if (!alive(self))
        co_return;
    // Only pending revisions wait for a decision. A server may answer the queue's question
    // with decided or superseded ones too; they stay out of the queue and its counts.
    m_revisions.clear();
    for (auto& revision : revisions) {
        if (revision.status() == epg::REVISION_STATUS_PENDING)
            m_revisions.append(std::move(revision));
    }
    QSet<qint64> listed;
    for (const auto& revision : m_revisions)
        listed.insert(revision.id());
    // Diffs of revisions that left the queue are dropped. erase returns the next entry, so the
    // iterator is advanced only when an entry stays.
    for (auto it = m_diffs.begin(); it != m_diffs.end();) {
        if (listed.contains(it.key()))
            ++it;
        else
            it = m_diffs.erase(it);
    }
}

QCoro::Task<> ReviewStore::loadDiff(qint64 id)
{
    // A second call for a diff still on its way returns at once; it does not wait for the first.
    if (m_diffs.contains(id) || m_loadingDiffs.contains(id))
        co_return;
    QPointer<BaseStore> self(this);
    m_loadingDiffs.insert(id);
    m_diffErrors.remove(id);
    notifyListeners();
    std::optional<epg::RevisionDiff> diff;
    std::optional<ApiError> failure;
    // The failure is caught so that both outcomes reach the removal from m_loadingDiffs below. An
    // id left in there would make the check at the top turn away later calls.
    try {
        diff = co_await api()->getDiff(id);
    } catch (...) {
        failure = ApiError::from(std::current_exception());
    }
    if (!alive(self))
        co_return;
    if (diff)
        m_diffs.insert(id, std::move(*diff));
    else
        m_diffErrors.insert(id, failure->message());
    m_loadingDiffs.remove(id);
    notifyListeners();
}

QCoro::Task<DecideResult> ReviewStore::accept(QList<epg::Revision> revisions)
{
    return decide(std::move(revisions), true, {});
}

QCoro::Task<DecideResult> ReviewStore::reject(QList<epg::Revision> revisions, QString reason)
{
    return decide(std::move(revisions), false, std::move(reason));
}

QCoro::Task<DecideResult> ReviewStore::decide(QList<epg::Revision> revisions, bool accepting, QString reason)
{
    QPointer<BaseStore> self(this);
    DecideResult result;
    for (const auto& revision : revisions) {
        // Once the store is gone, the remaining revisions are not sent and the result covers only
        // those tried.
        if (!alive(self))
            break;
        std::optional<ApiError> failure;
        try {
            if (accepting)
                co_await api()->accept(revision.id(), revision.version());
            else
                co_await api()->reject(revision.id(), revision.version(), reason);
        } catch (...) {
            failure = ApiError::from(std::current_exception());
        }
        // With three revisions of which the second fails, `done` is 2 and `failed` holds one id
        // with its message.
        if (failure)
            result.failed.emplace_back(revision.id(), failure->message());
        else
            ++result.done;
    }
    if (alive(self))
        co_await reload(true);
    co_return result;
}
