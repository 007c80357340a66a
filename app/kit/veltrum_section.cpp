/*
 * Builds a titled group by nesting layouts: the title, then a box that holds a column of children
 * with lines between them. Children from the constructor and from addChild() take the same path
 * into that column. The box is a plain widget, so the section itself paints the rounded surface
 * behind it.
 */
#include "kit/veltrum_section.h"

#include "kit/veltrum_hairline_column.h"
#include "kit/veltrum_label.h"
#include "kit/veltrum_layout.h"
#include "kit/veltrum_theme.h"

#include <QPainter>

//   4 title (body semibold, secondaryText)
//   6 px
//   ┌ surface, 1 px separator, radius 8 ─────┐
//   │ child                                   │
//   │────────────────────────────────────────│ line from 12 px
//   │ child                                   │
//   └─────────────────────────────────────────┘
//   16 px
VeltrumSection::VeltrumSection(const QString& title, QList<QWidget*> children, QWidget* parent)
    : QWidget(parent)
    , m_title(new VeltrumLabel(title))
    , m_box(new QWidget)
    , m_column(new VeltrumHairlineColumn(12))
{
    m_title->setWeight(QFont::DemiBold);
    m_title->setColor([](const VeltrumPalette& p) { return p.secondaryText; });
    using namespace VeltrumLayout;
    // The 1 px margin keeps the children off the border that paintEvent() draws along the box's
    // edge.
    Column{Margins{1}, m_column}.attachTo(m_box);
    Column{Margins{0, 0, 0, 16}, Column{Margins{4, 0, 0, 6}, m_title}, m_box}.attachTo(this);
    for (QWidget* child : children)
        addChild(child);
}

void VeltrumSection::setTitle(const QString& title)
{
    m_title->setText(title);
}

void VeltrumSection::addChild(QWidget* child)
{
    m_column->addChild(child);
}

void VeltrumSection::paintEvent(QPaintEvent*)
{
    const VeltrumPalette& p = VeltrumTheme::of(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(p.separator, 1));
    painter.setBrush(p.surface);
    // The box's geometry is in the section's coordinates, so it can be used here directly. The
    // half-pixel inset centres the 1 px pen on whole pixels.
    painter.drawRoundedRect(QRectF(m_box->geometry()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
}
