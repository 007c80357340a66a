#pragma once

#include "kit/veltrum_menu_item.h"

#include <QList>
#include <QPoint>
#include <qcoro/qcorotask.h>

class QWidget;

// Shows a pop-up menu with its top-left at `position` (window coordinates), pushed inside
// the window so it keeps 4 px from every edge. A click outside closes it without choosing;
// a click on a row closes it and then runs the item. Completes when the menu closes, at
// once when there are no items.
QCoro::Task<> showVeltrumMenu(QWidget* context, QList<VeltrumMenuItem> items, QPoint position, int minWidth = 180);

// Where a menu of `panel` size opened at `position` goes in a window of `window` size.
QPoint veltrumMenuPlacement(QSize window, QSize panel, QPoint position);
