#pragma once

#include "kit/veltrum_icon_role.h"

#include <QColor>
#include <QWidget>
#include <optional>

class QPainter;

// One glyph of the icon set at a size in a colour. Without a colour it takes the palette's
// text colour.
class VeltrumIcon : public QWidget {
    Q_OBJECT
public:
    explicit VeltrumIcon(VeltrumIconRole icon, int size = 15, std::optional<QColor> color = std::nullopt,
                         QWidget* parent = nullptr);

    void setIcon(VeltrumIconRole icon);
    void setColor(std::optional<QColor> color);
    VeltrumIconRole icon() const { return m_icon; }

    QSize sizeHint() const override;

    // Draws `icon` `size` px tall, centred in `box`.
    static void paint(QPainter& painter, const QRectF& box, VeltrumIconRole icon, int size, const QColor& color);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    VeltrumIconRole m_icon;
    int m_size;
    std::optional<QColor> m_color;
};
