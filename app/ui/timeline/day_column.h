#pragma once

#include <functional>

#include <QColor>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QWidget>

#include "api/wire.h"
#include "ui/timeline/timeline_geometry.h"

// One day of the timeline grid, painted in one go: hour lines, the uncovered stretches,
// one block per programme that touches the day, and the now line on top. Blocks are not
// widgets; the column keeps where each one went and answers clicks from that.
class DayColumn : public QWidget {
    Q_OBJECT
public:
    DayColumn(TimelineGeometry geometry, int index, QWidget* parent = nullptr);

    // A programme's or gap's start and end; not valid when either is unset.
    struct Span {
        QDateTime start;
        QDateTime end;
        bool valid = false;
    };
    static Span spanOf(const google::protobuf::Timestamp& start, const google::protobuf::Timestamp& end);

    // The programmes and gaps of the whole window with their spans (worked out once by
    // the grid for all columns); the column keeps those that touch its day.
    void setContent(const QList<epg::Event>& events, const QList<Span>& eventSpans, const QList<Span>& gapSpans,
                    const QDateTime& now, const QString& focusId);
    void setOnOpenEvent(std::function<void(const epg::Event&)> onOpenEvent);
    // Absent for users who may not change the guide: empty space then does nothing.
    void setOnCreateAt(std::function<void(QDateTime)> onCreateAt);

    const QDateTime& dayStart() const { return m_dayStart; }

    struct Placed {
        int event = -1;  // index in the window's programmes
        QString title;
        QString times;  // "06:00 - 07:00", the real start and end even when clipped
        qreal top = 0;
        qreal height = 0;
        bool showsTimes = false;
        bool focused = false;
    };
    // The blocks in paint order (a later block covers an earlier one).
    const QList<Placed>& blocks() const { return m_blocks; }
    const epg::Event& eventOf(const Placed& block) const { return m_events.at(block.event); }
    const QList<TimelineGeometry::Band>& gapBands() const { return m_gaps; }
    std::optional<qreal> nowY() const { return m_nowY; }
    // Where block i is drawn in this widget.
    QRectF blockRect(int i) const;
    // The topmost block under `pos`, or -1.
    int blockAt(QPointF pos) const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    struct Ink;  // what every block of one paint shares: palette, fonts
    void paintBlock(QPainter& painter, const Ink& ink, const Placed& block, const QRectF& box) const;

    TimelineGeometry m_geometry;
    QDateTime m_dayStart;
    QList<epg::Event> m_events;
    QList<Placed> m_blocks;
    QList<TimelineGeometry::Band> m_gaps;
    std::optional<qreal> m_nowY;
    std::function<void(const epg::Event&)> m_onOpenEvent;
    std::function<void(QDateTime)> m_onCreateAt;
    int m_pressedBlock = -1;
    bool m_pressed = false;
};
