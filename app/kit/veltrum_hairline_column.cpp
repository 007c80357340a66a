/*
 * Stacks child widgets with a 1 px layout gap and paints the separators into those gaps itself,
 * walking its own list of the children in order.
 */
#include "kit/veltrum_hairline_column.h"

#include "kit/veltrum_layout.h"
#include "kit/veltrum_theme.h"

#include <QBoxLayout>
#include <QPainter>

VeltrumHairlineColumn::VeltrumHairlineColumn(int inset, QWidget* parent)
    : QWidget(parent)
    , m_layout(VeltrumLayout::Column{VeltrumLayout::Spacing{1}}.attachTo(this))  // the gap is where the line is drawn
    , m_inset(inset)
{
}

void VeltrumHairlineColumn::addChild(QWidget* child)
{
    m_children << child;
    m_layout->addWidget(child);
    update();
}

void VeltrumHairlineColumn::clear()
{
    // Deleting a widget also takes it out of its layout, so only the list is left to empty.
    for (QWidget* child : std::as_const(m_children))
        delete child;
    m_children.clear();
    update();
}

void VeltrumHairlineColumn::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QColor line = VeltrumTheme::of(this).separator;
    const QWidget* previous = nullptr;
    for (const QWidget* child : std::as_const(m_children)) {
        if (child->isHidden())
            continue;
        // A child whose top is at y 41 gets its line at y 40, in the gap above it.
        if (previous)
            painter.fillRect(QRect(m_inset, child->geometry().top() - 1, width() - m_inset, 1), line);
        previous = child;
    }
}
