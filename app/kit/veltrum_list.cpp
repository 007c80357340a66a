/*
 * Wraps a hairline column in a frameless area that scrolls vertically. The column keeps the rows,
 * and the list only forwards to it.
 */
#include "kit/veltrum_list.h"

#include "kit/veltrum_accessible.h"

#include "kit/veltrum_hairline_column.h"
#include "kit/veltrum_layout.h"

VeltrumList::VeltrumList(QList<QWidget*> children, QWidget* parent)
    : QScrollArea(parent)
    , m_column(new VeltrumHairlineColumn(0))
{
    // A reader hears a list, whatever scrolls it.
    static const bool registered = [] {
        veltrumRegisterAccessible("VeltrumList", [](QObject* o) {
            return new QAccessibleWidget(static_cast<QWidget*>(o), QAccessible::List);
        });
        return true;
    }();
    Q_UNUSED(registered);
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setAutoFillBackground(false);
    viewport()->setAutoFillBackground(false);
    // The stretch takes the spare height when the rows are shorter than the viewport, which keeps
    // them together at the top.
    QWidget* holder = VeltrumLayout::Column{m_column, VeltrumLayout::Stretch{}}.widget();
    setWidget(holder);
    holder->setAutoFillBackground(false);  // setWidget turned it on
    setChildren(std::move(children));
}

void VeltrumList::setChildren(QList<QWidget*> children)
{
    // The old rows are deleted before the new ones are added, so a current row must not be passed
    // in again.
    m_column->clear();
    for (QWidget* child : children)
        m_column->addChild(child);
}

QList<QWidget*> VeltrumList::rows() const
{
    return m_column->children();
}
