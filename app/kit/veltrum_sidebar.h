#pragma once

#include "kit/veltrum_icon_role.h"

#include <QList>
#include <QString>
#include <QWidget>
#include <functional>

class QScrollArea;
class QBoxLayout;

struct VeltrumSidebarItem {
    QString id{};
    QString label{};
    VeltrumIconRole icon{};
    QString badge{};  // empty: none
};

class VeltrumSidebarRows;

// The column of sections at the window's left: one row per item, the selected one in the
// accent colour, and a footer pinned at the bottom.
class VeltrumSidebar : public QWidget {
    Q_OBJECT
public:
    explicit VeltrumSidebar(QWidget* parent = nullptr);

    void setItems(QList<VeltrumSidebarItem> items);
    void setSelectedId(const QString& id);
    void setOnSelect(std::function<void(QString)> onSelect);
    // Replaces the footer; the previous one is deleted.
    void setFooter(QWidget* footer);

    // A row's rectangle in the sidebar's coordinates (for tests and the gallery).
    QRect rowRect(int index) const;
    // The painted rows: what takes the keyboard focus and what a screen reader reads.
    QWidget* list() const;
    void showHoveredForPreview(int index);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    VeltrumSidebarRows* m_rows;
    QScrollArea* m_scroll;
    QBoxLayout* m_layout = nullptr;
    QWidget* m_footer = nullptr;
};
