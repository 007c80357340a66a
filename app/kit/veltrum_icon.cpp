/*
 * Draws an icon as one character of the icon font, as a fixed-size widget or through the static
 * paint, which takes any painter. The widget's own paintEvent uses that function too and looks up
 * a missing colour in the theme at each paint.
 */
#include "kit/veltrum_icon.h"

#include "kit/veltrum_theme.h"

#include <QFont>
#include <QPainter>

VeltrumIcon::VeltrumIcon(VeltrumIconRole icon, int size, std::optional<QColor> color, QWidget* parent)
    : QWidget(parent)
    , m_icon(icon)
    , m_size(size)
    , m_color(color)
{
    setFixedSize(size, size);
    // Clicks and hovers reach the widget underneath.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void VeltrumIcon::setIcon(VeltrumIconRole icon)
{
    m_icon = icon;
    update();
}

void VeltrumIcon::setColor(std::optional<QColor> color)
{
    m_color = color;
    update();
}

QSize VeltrumIcon::sizeHint() const
{
    return {m_size, m_size};
}

void VeltrumIcon::paint(QPainter& painter, const QRectF& box, VeltrumIconRole icon, int size, const QColor& color)
{
    QFont font(veltrumIconFontFamily());
    font.setPixelSize(size);
    font.setStyleStrategy(QFont::PreferAntialias);
    painter.save();
    painter.setFont(font);
    painter.setPen(color);
    // A square around the box's centre: size 13 in a box centred at 20 starts at 13.5.
    const QRectF glyph(box.center().x() - size / 2.0, box.center().y() - size / 2.0, size, size);
    painter.drawText(glyph, Qt::AlignCenter, QString(veltrumIconGlyph(icon)));
    painter.restore();
}

void VeltrumIcon::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    paint(painter, rect(), m_icon, m_size, m_color.value_or(VeltrumTheme::of(this).text));
}
