#pragma once

#include <optional>

#include <QList>
#include <QString>

#include "api/wire/audit.h"
#include "state/base_store.h"

// The audit trail, newest first, one page of 100 after the other, with the filters that
// the next request sends.
class AuditStore : public BaseStore {
    Q_OBJECT
public:
    static constexpr int pageSize = 100;

    using BaseStore::BaseStore;

    const QList<epg::AuditEntry>& entries() const { return m_entries; }
    const std::optional<QString>& nextPageToken() const { return m_nextPageToken; }
    const QString& user() const { return m_user; }
    const QString& objectType() const { return m_objectType; }
    const QString& objectId() const { return m_objectId; }

    // Stores the filters as typed; loads nothing.
    void setFilters(QString user, QString objectType, QString objectId);
    // The first page, replacing what was loaded.
    QCoro::Task<> reload();
    // The next page, appended; nothing while a request runs or after the last page.
    QCoro::Task<> loadMore();

private:
    epg::ListAuditRequest request(const QString& pageToken) const;
    QCoro::Task<> fetchFirst(quint64 generation);

    QList<epg::AuditEntry> m_entries;
    std::optional<QString> m_nextPageToken;
    QString m_user;
    QString m_objectType;
    QString m_objectId;
};
