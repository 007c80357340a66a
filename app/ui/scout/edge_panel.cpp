/*
 * Paints a one-pixel line in the theme's separator colour along the edge chosen at construction.
 */
#include "ui/scout/edge_panel.h"

#include <QPainter>

#include "kit/veltrum_theme.h"

EdgePanel::EdgePanel(Qt::Edge edge, QWidget* parent)
    : QWidget(parent)
    , m_edge(edge)
{
}

void EdgePanel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QColor line = VeltrumTheme::of(this).separator;
    switch (m_edge) {
    case Qt::LeftEdge:
        painter.fillRect(QRect(0, 0, 1, height()), line);
        break;
    case Qt::RightEdge:
        // The last pixel column is width() - 1: for a width of 360 the line lies at x = 359.
        painter.fillRect(QRect(width() - 1, 0, 1, height()), line);
        break;
    case Qt::TopEdge:
        painter.fillRect(QRect(0, 0, width(), 1), line);
        break;
    case Qt::BottomEdge:
        painter.fillRect(QRect(0, height() - 1, width(), 1), line);
        break;
    }
}
