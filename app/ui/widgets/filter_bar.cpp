/*
 * Holds its children in a wrapping layout and draws a one-pixel line along its own bottom edge.
 */
#include "ui/widgets/filter_bar.h"

#include <QPainter>

#include "kit/veltrum_theme.h"
#include "ui/widgets/flow_layout.h"

FilterBar::FilterBar(QList<QWidget*> children, QWidget* parent)
    : QWidget(parent)
    , m_flow(new FlowLayout(12, 6, this))
{
    // 1 px more at the bottom for the hairline.
    m_flow->setContentsMargins(12, 6, 12, 7);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // The flag lets the parent's layout ask for the height at the real width; the size hint alone
    // describes a single line.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    for (QWidget* child : children)
        addChild(child);
}

void FilterBar::addChild(QWidget* child)
{
    m_flow->addWidget(child);
}

void FilterBar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(QRect(0, height() - 1, width(), 1), VeltrumTheme::of(this).separator);
}
