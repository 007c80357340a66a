/*
 * Assembles the header, the hour gutter and the day columns into one scrolling grid. The widgets
 * are created once in the constructor, and setContent passes new programmes to the existing
 * columns. The scroll area sets the body's width, so the gutter and columns are placed from the
 * body's resize events and not by a layout.
 */
#include "ui/timeline/timeline_grid.h"

#include <algorithm>
#include <memory>

#include <QEvent>
#include <QScrollArea>
#include <QScrollBar>

#include "kit/veltrum_layout.h"
#include "ui/timeline/block_text_cache.h"
#include "ui/timeline/day_column.h"
#include "ui/timeline/hour_gutter.h"
#include "ui/timeline/timeline_header.h"

using namespace VeltrumLayout;

// Members initialise in declaration order: m_geometry comes first because the header, gutter and
// initial scroll are built from it, and m_body precedes the gutter it parents.
TimelineGrid::TimelineGrid(QDateTime from, int days, QDateTime now, QWidget* parent)
    : QWidget(parent)
    , m_geometry(std::move(from), days)
    , m_header(new TimelineHeader(m_geometry))
    , m_scroll(new QScrollArea)
    , m_body(new QWidget)
    , m_gutter(new HourGutter(m_geometry, m_body))
    , m_initialScroll(m_geometry.initialScroll(now))
{
    // A week shows the same titles day after day: the columns lay each out once.
    const auto texts = std::make_shared<BlockTextCache>();
    for (int i = 0; i < m_geometry.days(); ++i)
        m_columns.append(new DayColumn(m_geometry, i, texts, m_body));
    m_header->setNow(now);

    m_body->setFixedHeight(int(m_geometry.columnHeight()));
    m_body->installEventFilter(this);
    m_scroll->setWidget(m_body);
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Always there, so the header can leave the same room and its cells stay over their columns.
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_scroll->setAutoFillBackground(false);
    m_scroll->viewport()->setAutoFillBackground(false);
    m_body->setAutoFillBackground(false);

    QWidget* headerRow = Row{Margins{0, 0, m_scroll->verticalScrollBar()->sizeHint().width(), 0}, m_header}.widget();
    Column{headerRow, Grow{m_scroll}}.attachTo(this);

    // The first position is an hour before now; it applies once the area knows its range.
    QScrollBar* bar = m_scroll->verticalScrollBar();
    // The range may grow in steps while the layout settles. A position cut short by a small
    // maximum stays pending and is tried again at the next change.
    connect(bar, &QScrollBar::rangeChanged, this, [this, bar](int, int max) {
        if (!m_scrollPending)
            return;
        bar->setValue(std::min(m_initialScroll, max));
        if (max >= m_initialScroll)
            m_scrollPending = false;
    });
    // Once the user takes hold of the slider, a later range change must not pull it back.
    connect(bar, &QScrollBar::sliderPressed, this, [this] { m_scrollPending = false; });
}

void TimelineGrid::setContent(const QList<epg::Event>& events, const QList<epg::Gap>& gaps, const QDateTime& now,
                              const QString& focusId)
{
    // The spans are read once here for all seven columns.
    QList<DayColumn::Span> eventSpans;
    // Filled in the order of events, so index i means the same programme in both lists.
    eventSpans.reserve(events.size());
    for (const epg::Event& e : events)
        eventSpans.append(DayColumn::spanOf(e.start(), e.end()));
    QList<DayColumn::Span> gapSpans;
    gapSpans.reserve(gaps.size());
    for (const epg::Gap& g : gaps)
        gapSpans.append(DayColumn::spanOf(g.start(), g.end()));
    for (DayColumn* column : m_columns)
        column->setContent(events, eventSpans, gapSpans, now, focusId);
    m_header->setNow(now);
}

void TimelineGrid::setOnOpenEvent(std::function<void(const epg::Event&)> onOpenEvent)
{
    for (DayColumn* column : m_columns)
        column->setOnOpenEvent(onOpenEvent);
}

void TimelineGrid::setOnCreateAt(std::function<void(QDateTime)> onCreateAt)
{
    for (DayColumn* column : m_columns)
        column->setOnCreateAt(onCreateAt);
}

bool TimelineGrid::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_body && event->type() == QEvent::Resize)
        layoutBody();
    // The resize is only observed, not consumed, so the body still handles it.
    return QWidget::eventFilter(watched, event);
}

void TimelineGrid::layoutBody()
{
    const int w = m_body->width();
    const int h = m_body->height();
    m_gutter->setGeometry(0, 0, TimelineGeometry::gutterWidth, h);
    for (int i = 0; i < m_columns.size(); ++i) {
        const int left = m_geometry.columnLeft(i, w);
        // The width is the distance to the next column's edge, so rounding leaves neither a gap
        // nor an overlap.
        m_columns.at(i)->setGeometry(left, 0, m_geometry.columnLeft(i + 1, w) - left, h);
    }
}
