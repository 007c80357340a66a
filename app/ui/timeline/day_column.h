#pragma once

#include <functional>
#include <memory>

#include <QColor>
#include <QDateTime>
#include <QHash>
#include <QImage>
#include <QList>
#include <QPixmap>
#include <QRegion>
#include <QStaticText>
#include <QString>
#include <QWidget>

#include "api/wire/schedule.h"
#include "ui/timeline/block_frame.h"
#include "ui/timeline/day_block.h"
#include "ui/timeline/timeline_geometry.h"

class BlockTextCache;

// One day of the timeline grid, painted in one go: hour lines, the uncovered stretches,
// one block per programme that touches the day, and the now line on top. Blocks are not
// widgets; the column keeps where each one went and answers clicks from that.
//
// A week can hold thousands of overlapping programmes, so the column keeps its pixels:
// it paints into an image of its own and repaints only what changed there (dayChanges).
class DayColumn : public QWidget {
    Q_OBJECT
public:
    // The columns of one grid share `texts`, the titles and times laid out for a width;
    // without one the column keeps its own.
    DayColumn(TimelineGeometry geometry, int index, std::shared_ptr<BlockTextCache> texts = nullptr,
              QWidget* parent = nullptr);

    // A programme's or gap's start and end; not valid when either is unset or off the calendar.
    struct Span {
        QDateTime start;
        QDateTime end;
        qint64 startSecs = 0;  // the same instants in seconds since the epoch
        qint64 endSecs = 0;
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

    using Placed = DayBlock;
    // The blocks in paint order, lowest layer first, so that the programme that airs is
    // drawn over (and takes the clicks from) any it covers, whatever order the server
    // listed them in.
    const QList<Placed>& blocks() const { return m_blocks; }
    const epg::Event& eventOf(const Placed& block) const { return m_events.at(block.event); }
    const QList<TimelineGeometry::Band>& gapBands() const { return m_gaps; }
    std::optional<qreal> nowY() const { return m_nowY; }
    // Where block i is drawn in this widget.
    QRectF blockRect(int i) const;
    // The topmost block under `pos`, or -1.
    int blockAt(QPointF pos) const;

    // What the last setContent asked to repaint (empty when nothing looked different).
    QRegion lastChange() const { return m_lastChange; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    // The painted form of one block's text, worked out for one width and kept.
    struct Text {
        int width = -1;  // the content width it was laid out for; -1: not yet
        QStaticText title;
        QStaticText times;
        qreal titleX = 0;  // after the padlock and warning marks
    };
    struct Ink;  // what every block of one paint shares: palette, fonts, metrics

    QRectF blockBox(const Placed& block) const;
    // The blocks of the day's programmes: each one whole, or in the parts no programme of
    // a higher layer covers.
    QList<Placed> place(const QList<epg::Event>& events, const QList<Span>& eventSpans, const QString& focusId) const;
    void changed(const QRegion& region);
    void forgetPixels();
    void paintInto(const QRegion& region);
    void paintBlock(QPainter& painter, Ink& ink, int i);
    const QPixmap& mark(int role, const QColor& colour);

    TimelineGeometry m_geometry;
    std::shared_ptr<BlockTextCache> m_textCache;
    QDateTime m_dayStart;
    qint64 m_dayStartSecs;
    QList<epg::Event> m_events;
    QList<Placed> m_blocks;
    QList<Text> m_texts;  // parallel to m_blocks
    QList<TimelineGeometry::Band> m_gaps;
    std::optional<qreal> m_nowY;
    std::function<void(const epg::Event&)> m_onOpenEvent;
    std::function<void(QDateTime)> m_onCreateAt;
    int m_pressedBlock = -1;
    bool m_pressed = false;

    // The column's pixels, and the part of them that shows the current content.
    QImage m_pixels;
    QRegion m_valid;
    QRegion m_lastChange;
    QHash<quint64, QPixmap> m_tiles;  // glyphs by kind and colour
    BlockFrame m_frame;
};
