#pragma once

#include <QWidget>

#include "ui/timeline/timeline_geometry.h"

// The hour labels at the left of the grid, 01:00 to 23:00, each centred on its hour line.
class HourGutter : public QWidget {
    Q_OBJECT
public:
    explicit HourGutter(TimelineGeometry geometry, QWidget* parent = nullptr);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    TimelineGeometry m_geometry;
};
