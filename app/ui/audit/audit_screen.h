#pragma once

#include <optional>

#include <QPointer>
#include <QStringList>
#include <QWidget>

#include "api/wire/audit.h"

class AppCommands;
class AuditStore;
class BannerBox;
class JsonText;
class QStackedLayout;
class RefreshButton;
class VeltrumButton;
class VeltrumEmpty;
class VeltrumLabel;
class VeltrumNavBar;
class VeltrumSelect;
class VeltrumTable;
class VeltrumTextField;

// The audit trail: filters by user, object type and object id, the loaded entries newest
// first with "Load more" while the server has further pages, and the selected entry's
// JSON detail as the server sent it. Only reads. Binds Refresh (apply the filters) while
// it lives; its fields start empty each time, while the store keeps entries and filters.
// Its parts carry object names: navBar, refresh, user, objectType, objectId, apply, error
// (the banner box), table, loadMore (hidden while the last page is loaded), detailHeadline
// and detailText.
class AuditScreen : public QWidget {
    Q_OBJECT
public:
    AuditScreen(AuditStore* store, AppCommands* commands, QWidget* parent = nullptr);

    // Passes the fields to the store and reloads the first page.
    void apply();

    // The object types the select offers, value → label, in menu order.
    static const QList<std::pair<QString, QString>>& objectTypes();

    std::optional<epg::AuditEntry> selectedEntry() const;
    QStringList selected() const { return m_selected; }

    // True while the detail shows "Select an entry to see what changed".
    bool detailIsEmpty() const;

private:
    void refresh();
    void refreshDetail();

    QPointer<AuditStore> m_store;
    QPointer<AppCommands> m_commands;
    QString m_typeValue;
    QStringList m_selected;

    VeltrumNavBar* m_navBar = nullptr;
    RefreshButton* m_refresh = nullptr;
    VeltrumTextField* m_user = nullptr;
    VeltrumSelect* m_type = nullptr;
    VeltrumTextField* m_objectId = nullptr;
    VeltrumButton* m_apply = nullptr;
    BannerBox* m_error = nullptr;
    VeltrumTable* m_table = nullptr;
    VeltrumButton* m_loadMore = nullptr;
    QWidget* m_loadMoreBox = nullptr;
    QStackedLayout* m_detailStack = nullptr;
    VeltrumEmpty* m_detailEmpty = nullptr;
    QWidget* m_detailContent = nullptr;
    VeltrumLabel* m_headline = nullptr;
    JsonText* m_json = nullptr;
};
