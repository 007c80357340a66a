/*
 * Opens a pop-up menu for right-clicks on a wrapped child or anything inside it. The filter sits
 * on the application, so it sees each mouse press in the program and must first rule out those
 * outside this region.
 */
#include "kit/veltrum_context_menu_region.h"

#include "kit/veltrum_layout.h"
#include "kit/veltrum_menu.h"

#include <QApplication>
#include <QMouseEvent>

VeltrumContextMenuRegion::VeltrumContextMenuRegion(QWidget* child, std::function<QList<VeltrumMenuItem>()> items,
                                                   QWidget* parent)
    : QWidget(parent)
    , m_items(std::move(items))
{
    VeltrumLayout::Column{child}.attachTo(this);
    // Watching the application catches right-clicks on any descendant, however deep.
    qApp->installEventFilter(this);
}

bool VeltrumContextMenuRegion::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::MouseButtonPress)
        return false;
    auto target = qobject_cast<QWidget*>(watched);
    if (!target || (target != this && !isAncestorOf(target)))
        return false;
    auto mouse = static_cast<QMouseEvent*>(event);
    if (mouse->button() != Qt::RightButton)
        return false;
    // The press position is relative to the widget that was hit, while the menu is given window
    // coordinates.
    const QPoint at = target->mapTo(window(), mouse->position().toPoint());
    showVeltrumMenu(this, m_items ? m_items() : QList<VeltrumMenuItem>{}, at);
    // Consumes the press, so the widget under the pointer does not react to the right-click.
    return true;
}
