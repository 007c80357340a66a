/*
 * Builds the update entries for a menu from the installed updater, looked up once per call; the
 * check action holds a guarded pointer, so triggering it after the updater is gone does nothing.
 */
#include "ui/update/update_menu_items.h"

#include <QAction>
#include <QCoreApplication>
#include <QPointer>

#include "update/updater.h"

QList<QAction*> updateMenuItems(QObject* parent)
{
    Updater* updater = Updater::installed();
    if (!updater)
        return {};
    auto label = new QAction(updater->identity().label(), parent);
    label->setEnabled(false);
    auto check = new QAction(QCoreApplication::translate("UpdateMenuItems", "Check for Updates…"), parent);
    QObject::connect(check, &QAction::triggered, parent, [target = QPointer<Updater>(updater)] {
        if (target)
            target->checkNow();
    });
    return {label, check};
}
