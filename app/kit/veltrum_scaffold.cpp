/*
 * Stacks a nav bar over a body that takes the remaining height, and paints the background behind
 * both.
 */
#include "kit/veltrum_scaffold.h"

#include "kit/veltrum_layout.h"
#include "kit/veltrum_nav_bar.h"
#include "kit/veltrum_theme.h"

#include <QBoxLayout>
#include <QPainter>

VeltrumScaffold::VeltrumScaffold(VeltrumNavBar* navBar, QWidget* body, QWidget* parent)
    : QWidget(parent)
    , m_layout(VeltrumLayout::Column{navBar, VeltrumLayout::Grow{body}}.attachTo(this))
    , m_navBar(navBar)
    , m_body(body)
{
}

void VeltrumScaffold::setBody(QWidget* body)
{
    if (m_body) {
        m_layout->removeWidget(m_body);
        // Deferred, so a body can be replaced from one of its own signal handlers. A null body
        // leaves the space empty.
        m_body->deleteLater();
    }
    m_body = body;
    if (body)
        m_layout->addWidget(body, 1);
}

void VeltrumScaffold::setBackground(std::optional<QColor> colour)
{
    // An empty value returns to the theme's background, looked up at each paint.
    m_background = colour;
    update();
}

void VeltrumScaffold::paintEvent(QPaintEvent*)
{
    QPainter(this).fillRect(rect(), m_background.value_or(VeltrumTheme::of(this).background));
}
