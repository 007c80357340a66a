#include "kit/veltrum_scaffold.h"

#include "kit/veltrum_nav_bar.h"
#include "kit/veltrum_theme.h"

#include <QPainter>
#include <QVBoxLayout>

VeltrumScaffold::VeltrumScaffold(VeltrumNavBar* navBar, QWidget* body, QWidget* parent)
    : QWidget(parent)
    , m_layout(new QVBoxLayout(this))
    , m_navBar(navBar)
    , m_body(body)
{
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
    if (navBar)
        m_layout->addWidget(navBar);
    if (body)
        m_layout->addWidget(body, 1);
}

void VeltrumScaffold::setBody(QWidget* body)
{
    if (m_body) {
        m_layout->removeWidget(m_body);
        m_body->deleteLater();
    }
    m_body = body;
    if (body)
        m_layout->addWidget(body, 1);
}

void VeltrumScaffold::setBackground(std::optional<QColor> colour)
{
    m_background = colour;
    update();
}

void VeltrumScaffold::paintEvent(QPaintEvent*)
{
    QPainter(this).fillRect(rect(), m_background.value_or(VeltrumTheme::of(this).background));
}
