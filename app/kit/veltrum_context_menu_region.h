#pragma once

#include "kit/veltrum_menu_item.h"

#include <QList>
#include <QWidget>
#include <functional>

// Wraps a child so that a right-click anywhere over it opens the kit's pop-up menu with
// the items built at that moment; ordinary clicks reach the child.
class VeltrumContextMenuRegion : public QWidget {
    Q_OBJECT
public:
    VeltrumContextMenuRegion(QWidget* child, std::function<QList<VeltrumMenuItem>()> items, QWidget* parent = nullptr);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::function<QList<VeltrumMenuItem>()> m_items;
};
