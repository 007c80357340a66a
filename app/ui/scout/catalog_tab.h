#pragma once

#include <optional>

#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include "api/wire/scout.h"

class ConfirmBar;
class ScoutStore;
class VeltrumBanner;
class VeltrumButton;
class VeltrumTable;
class VeltrumTextField;

// The feed catalogue scout runs scan: every feed with its rank, size and last scan, a row
// to add one (address, site, region, rank) and the removal of the selected one after a
// question.
// Its parts carry object names: address, site, region, rank, add, remove, catalogError, message, confirm and table.
class CatalogTab : public QWidget {
    Q_OBJECT
public:
    CatalogTab(ScoutStore* store, bool canChange, QWidget* parent = nullptr);

    std::optional<epg::CatalogFeed> selectedFeed() const;
    bool busy() const { return m_busy; }

private:
    void refresh();
    QCoro::Task<> addFeed();
    QCoro::Task<> removeFeed();

    QPointer<ScoutStore> m_store;
    bool m_canChange;
    QStringList m_selected;
    bool m_confirming = false;
    bool m_busy = false;
    std::optional<QString> m_messageText;

    VeltrumBanner* m_catalogError;
    QWidget* m_catalogErrorBox;
    VeltrumTextField* m_address = nullptr;
    VeltrumTextField* m_site = nullptr;
    VeltrumTextField* m_region = nullptr;
    VeltrumTextField* m_rank = nullptr;
    VeltrumButton* m_add = nullptr;
    VeltrumButton* m_remove = nullptr;
    VeltrumBanner* m_message;
    QWidget* m_messageBox;
    ConfirmBar* m_confirm;
    QWidget* m_confirmBox;
    VeltrumTable* m_table;
};
