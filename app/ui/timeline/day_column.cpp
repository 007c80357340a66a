#include "ui/timeline/day_column.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include "kit/veltrum_icon.h"
#include "kit/veltrum_text.h"
#include "kit/veltrum_theme.h"
#include "util/int64.h"
#include "util/labels.h"
#include "util/manila.h"

namespace {
constexpr qreal kRadius = 4;
constexpr qreal kStripe = 3;
constexpr qreal kPadX = 4;
constexpr qreal kPadY = 2;
constexpr int kIconSize = 10;
constexpr qreal kIconGap = 3;
constexpr qreal kTitleLine = 15;

QFont titleFont()
{
    QFont font = VeltrumText::uiFont(12);
    font.setWeight(QFont::DemiBold);
    return font;
}
}  // namespace

struct DayColumn::Ink {
    const VeltrumPalette& palette;
    QFont title;
    VeltrumTextStyle caption;
};

DayColumn::Span DayColumn::spanOf(const google::protobuf::Timestamp& start, const google::protobuf::Timestamp& end)
{
    const auto s = int64::instant(start);
    const auto e = int64::instant(end);
    if (!s || !e)
        return {};
    return {*s, *e, true};
}

DayColumn::DayColumn(TimelineGeometry geometry, int index, QWidget* parent)
    : QWidget(parent)
    , m_geometry(std::move(geometry))
    , m_dayStart(m_geometry.dayStart(index))
{
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent, false);
}

void DayColumn::setContent(const QList<epg::Event>& events, const QList<Span>& eventSpans,
                           const QList<Span>& gapSpans, const QDateTime& now, const QString& focusId)
{
    m_events = events;
    m_blocks.clear();
    m_gaps.clear();
    for (const Span& span : gapSpans) {
        if (!span.valid)
            continue;
        if (const auto band = m_geometry.gap(m_dayStart, span.start, span.end))
            m_gaps.append(*band);
    }
    for (int i = 0; i < events.size() && i < eventSpans.size(); ++i) {
        const Span& span = eventSpans.at(i);
        if (!span.valid)
            continue;
        const auto block = m_geometry.block(m_dayStart, span.start, span.end);
        if (!block)
            continue;
        const epg::Event& e = events.at(i);
        Placed placed;
        placed.event = i;
        placed.title = labels::eventTitle(e.title());
        placed.top = block->top;
        placed.height = block->height;
        placed.showsTimes = block->showsTimes;
        if (placed.showsTimes)
            placed.times = manila::fmtClock(span.start) + QStringLiteral(" - ") + manila::fmtClock(span.end);
        placed.focused = !focusId.isEmpty() && QString::fromStdString(e.id()) == focusId;
        m_blocks.append(std::move(placed));
    }
    m_nowY = m_geometry.nowY(m_dayStart, now);
    update();
}

void DayColumn::setOnOpenEvent(std::function<void(const epg::Event&)> onOpenEvent)
{
    m_onOpenEvent = std::move(onOpenEvent);
}

void DayColumn::setOnCreateAt(std::function<void(QDateTime)> onCreateAt)
{
    m_onCreateAt = std::move(onCreateAt);
}

QRectF DayColumn::blockRect(int i) const
{
    const Placed& b = m_blocks.at(i);
    const qreal inset = TimelineGeometry::blockInset;
    return QRectF(inset, b.top, std::max<qreal>(0, width() - 2 * inset), b.height);
}

int DayColumn::blockAt(QPointF pos) const
{
    for (int i = int(m_blocks.size()) - 1; i >= 0; --i)
        if (blockRect(i).contains(pos))
            return i;
    return -1;
}

QSize DayColumn::sizeHint() const
{
    return QSize(120, int(m_geometry.columnHeight()));
}

//   │ 1 px separator at the left; hour lines at h × hour height (half opacity)
//   │ ░░░░ gap bands: danger at 7 %, full width
//   │  ┃▓▓▓▓▓▓▓▓▓▓┐  block: 2 px in from both sides, layer colour at 20 % (38 % focused),
//   │  ┃🔒 Title  │  radius 4, 3 px stripe; 4 × 2 px padding after the stripe
//   │  ┃06:00 - 07:00 (only when the block is at least 34 px tall)
//   │ ━━━━━━━━━━━━━  now line: 2 px, danger, above everything
void DayColumn::paintEvent(QPaintEvent* event)
{
    const VeltrumPalette& p = VeltrumTheme::of(this);
    QPainter painter(this);
    const QRectF exposed = event->rect();
    const qreal hourHeight = m_geometry.hourHeight();

    painter.fillRect(QRectF(0, 0, 1, height()), p.separator);
    const QColor hourLine = veltrumWithAlpha(p.separator, p.separator.alphaF() * 0.5);
    for (int h = 1; h < 24; ++h)
        painter.fillRect(QRectF(1, h * hourHeight, width() - 1, 1), hourLine);

    const QColor gapColour = veltrumWithAlpha(p.danger, 0.07);
    for (const TimelineGeometry::Band& band : m_gaps) {
        const QRectF box(1, band.top, width() - 1, band.height);
        if (box.intersects(exposed))
            painter.fillRect(box, gapColour);
    }

    painter.setRenderHint(QPainter::Antialiasing);
    const Ink ink{p, titleFont(), VeltrumText::caption(p)};
    for (int i = 0; i < m_blocks.size(); ++i) {
        const QRectF box = blockRect(i);
        if (box.intersects(exposed))
            paintBlock(painter, ink, m_blocks.at(i), box);
    }
    painter.setRenderHint(QPainter::Antialiasing, false);

    if (m_nowY)
        painter.fillRect(QRectF(0, *m_nowY, width(), TimelineGeometry::nowLineThickness), p.danger);
}

void DayColumn::paintBlock(QPainter& painter, const Ink& ink, const Placed& block, const QRectF& box) const
{
    const VeltrumPalette& p = ink.palette;
    const epg::Event& e = m_events.at(block.event);
    const QColor c = labels::layerColor(e.layer(), p);

    painter.save();
    painter.setClipRect(box, Qt::IntersectClip);
    QPainterPath shape;
    shape.addRoundedRect(box, kRadius, kRadius);
    painter.fillPath(shape, veltrumWithAlpha(c, block.focused ? 0.38 : 0.20));
    painter.setClipPath(shape, Qt::IntersectClip);
    painter.fillRect(QRectF(box.left(), box.top(), kStripe, box.height()), c);
    if (e.conflict()) {
        painter.setPen(QPen(p.danger, 1.5));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(box.adjusted(0.75, 0.75, -0.75, -0.75), kRadius, kRadius);
    }

    const QRectF content = box.adjusted(kStripe + kPadX, kPadY, -kPadX, -kPadY);
    qreal x = content.left();
    const QRectF firstLine(x, content.top(), content.width(), kTitleLine);
    if (e.locked()) {
        VeltrumIcon::paint(painter, QRectF(x, firstLine.top(), kIconSize, kTitleLine), VeltrumIconRole::padlock,
                           kIconSize, c);
        x += kIconSize + kIconGap;
    }
    if (e.conflict()) {
        VeltrumIcon::paint(painter, QRectF(x, firstLine.top(), kIconSize, kTitleLine), VeltrumIconRole::warning,
                           kIconSize, p.danger);
        x += kIconSize + kIconGap;
    }
    const QRectF titleBox(x, firstLine.top(), std::max<qreal>(0, content.right() - x), kTitleLine);
    painter.setFont(ink.title);
    painter.setPen(p.text);
    const QString shown = painter.fontMetrics().elidedText(block.title, Qt::ElideRight, int(titleBox.width()));
    painter.drawText(titleBox, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shown);

    if (block.showsTimes)
        ink.caption.draw(painter, QRectF(content.left(), firstLine.bottom(), content.width(), ink.caption.lineHeight),
                         block.times);
    painter.restore();
}

void DayColumn::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(event);
    m_pressed = true;
    m_pressedBlock = blockAt(event->position());
    event->accept();
}

void DayColumn::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !m_pressed)
        return QWidget::mouseReleaseEvent(event);
    m_pressed = false;
    const QPointF pos = event->position();
    const int block = blockAt(pos);
    if (!rect().contains(pos.toPoint()) || block != m_pressedBlock)
        return;
    if (block >= 0) {
        // A block's click stops there: the column under it does not create.
        if (m_onOpenEvent)
            m_onOpenEvent(m_events.at(m_blocks.at(block).event));
    } else if (m_onCreateAt) {
        m_onCreateAt(m_geometry.slotAt(m_dayStart, pos.y()));
    }
}

void DayColumn::mouseMoveEvent(QMouseEvent* event)
{
    if (blockAt(event->position()) >= 0)
        setCursor(Qt::PointingHandCursor);
    else
        unsetCursor();
    QWidget::mouseMoveEvent(event);
}
