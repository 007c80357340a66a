#pragma once

#include <QDateTime>
#include <QWidget>

#include "ui/timeline/timeline_geometry.h"

// The row of day names above the grid: a blank over the hour gutter, then one cell per
// day. Today's cell is in the accent colour and bold.
class TimelineHeader : public QWidget {
    Q_OBJECT
public:
    TimelineHeader(TimelineGeometry geometry, QWidget* parent = nullptr);

    void setNow(const QDateTime& now);
    // The column drawn as today, or -1 when the window does not hold today.
    int todayColumn() const { return m_today; }
    QString dayText(int i) const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    TimelineGeometry m_geometry;
    int m_today = -1;
};
