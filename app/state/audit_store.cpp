/*
 * Pages through the audit log. reload() fetches the first page through the base's load(), which
 * looks after the loading flag and the error; loadMore() follows the stored token and drives those
 * same flags itself. Both build their request from the stored filters and drop an answer that a
 * newer load has overtaken. Follow setFilters() with reload(), which starts over at the first
 * page.
 */
#include "state/audit_store.h"

#include "api/epg_api.h"
#include "util/std_string.h"

namespace {
std::optional<QString> tokenOf(const epg::ListAuditResponse& response)
{
    // An empty token marks the last page; as nullopt it makes loadMore() return at once.
    if (response.next_page_token().empty())
        return std::nullopt;
    return qstr(response.next_page_token());
}
}  // namespace

void AuditStore::setFilters(QString user, QString objectType, QString objectId)
{
    m_user = std::move(user);
    m_objectType = std::move(objectType);
    m_objectId = std::move(objectId);
}

epg::ListAuditRequest AuditStore::request(const QString& pageToken) const
{
    epg::ListAuditRequest request;
    request.set_page_size(pageSize);
    request.set_page_token(pageToken.toStdString());
    // User and object id are trimmed here rather than when stored, so the getters still return
    // them as typed.
    request.set_user(m_user.trimmed().toStdString());
    request.set_object_type(m_objectType.toStdString());
    request.set_object_id(m_objectId.trimmed().toStdString());
    return request;
}

QCoro::Task<> AuditStore::reload()
{
    return load([this](quint64 generation) { return fetchFirst(generation); });
}

QCoro::Task<> AuditStore::fetchFirst(quint64 generation)
{
    QPointer<BaseStore> self(this);
    auto response = co_await api()->listAudit(request(QString()));
    // load() guards its own flags but not the entries, so the generation is checked here before
    // assigning.
    if (!alive(self) || !isLatestLoad(generation))
        co_return;
    m_entries = QList<epg::AuditEntry>(response.entries().begin(), response.entries().end());
    m_nextPageToken = tokenOf(response);
}

QCoro::Task<> AuditStore::loadMore()
{
    if (!m_nextPageToken || loading())
        co_return;
    QPointer<BaseStore> self(this);
    // A reload started meanwhile (new filters) makes this page stale.
    const quint64 generation = latestLoad();
    // Set before the first wait, so a second call made meanwhile stops at the guard above.
    setLoading(true);
    notifyListeners();
    std::optional<epg::ListAuditResponse> response;
    std::optional<ApiError> failure;
    try {
        response = co_await api()->listAudit(request(*m_nextPageToken));
    } catch (...) {
        failure = ApiError::from(std::current_exception());
    }
    // The loading flag is left alone here: it now belongs to the newer load, which clears it.
    if (!alive(self) || !isLatestLoad(generation))
        co_return;
    if (response) {
        QList<epg::AuditEntry> entries = m_entries;
        entries.append(QList<epg::AuditEntry>(response->entries().begin(), response->entries().end()));
        m_entries = std::move(entries);
        m_nextPageToken = tokenOf(*response);
    } else {
        // The token stays, so the same page can be asked for again.
        setError(std::move(failure));
    }
    setLoading(false);
    notifyListeners();
}
