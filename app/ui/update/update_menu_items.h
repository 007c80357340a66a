#pragma once

#include <QList>

class QAction;
class QObject;

// The application menu's update items, owned by `parent`: this build's version label (no
// action) and "Check for Updates…". None when no updater is installed.
QList<QAction*> updateMenuItems(QObject* parent);
