/*
 * Places a day's programmes as blocks and paints them by way of a kept image. setContent has place
 * compute the new blocks, compares them with the old picture and marks only the differing strips
 * stale; paintEvent then redraws the stale part of the image through paintInto and copies the
 * image to the widget. m_blocks and m_texts run in parallel, and each block holds an index into
 * m_events, so the three must be replaced together. The mouse handlers look up the same blocks and
 * report clicks through the two callbacks.
 */
#include "ui/timeline/day_column.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>

#include "kit/veltrum_icon.h"
#include "kit/veltrum_text.h"
#include "kit/veltrum_theme.h"
#include "ui/timeline/block_text_cache.h"
#include "ui/timeline/day_changes.h"
#include "ui/timeline/layer_stack.h"
#include "util/int64.h"
#include "util/labels.h"
#include "util/manila.h"

namespace {
// Each day counts as 24 hours, which holds only in a time zone without clock changes.
constexpr qint64 kDaySecs = 24 * 3600;
constexpr qreal kStripe = BlockFrame::stripeWidth;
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

// Keys of the small images the column keeps: the padlock and warning glyphs.
enum class Tile : quint64 { padlock, warning };

quint64 tileKey(Tile tile, const QColor& colour)
{
    // The glyph sits above the 32 colour bits, so no two pairs share a key: warning in opaque red,
    // 0xffff0000, gives 0x1ffff0000.
    return (quint64(tile) << 32) | colour.rgba();
}
}  // namespace

// Fonts and metrics shared by the blocks of one paintInto call, so they are not built again for
// each block. The palette is a reference, so an Ink must not outlive that call.
struct DayColumn::Ink {
    const VeltrumPalette& palette;
    QFont title;
    QFontMetricsF titleMetrics;
    VeltrumTextStyle caption;
    QFontMetricsF captionMetrics;
    QRect clip;  // the rectangle being painted
};

// A missing or invalid instant gives a default Span; setContent and place pass over spans not
// marked valid. The seconds are kept beside the date-times so that overlap tests compare plain
// integers.
DayColumn::Span DayColumn::spanOf(const google::protobuf::Timestamp& start, const google::protobuf::Timestamp& end)
{
    const auto s = int64::instant(start);
    const auto e = int64::instant(end);
    if (!s || !e || !s->isValid() || !e->isValid())
        return {};
    return {*s, *e, s->toSecsSinceEpoch(), e->toSecsSinceEpoch(), true};
}

// The day start is read from m_geometry because the parameter has been moved from by then, so
// m_geometry must be declared before m_dayStart, and that before m_dayStartSecs. Without a shared
// text cache the column makes its own.
DayColumn::DayColumn(TimelineGeometry geometry, int index, std::shared_ptr<BlockTextCache> texts, QWidget* parent)
    : QWidget(parent)
    , m_geometry(std::move(geometry))
    , m_textCache(texts ? std::move(texts) : std::make_shared<BlockTextCache>())
    , m_dayStart(m_geometry.dayStart(index))
    , m_dayStartSecs(m_dayStart.toSecsSinceEpoch())
{
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    // A new palette changes no block, so comparing pictures would find nothing to repaint; the
    // whole image is dropped instead.
    VeltrumTheme::follow(this, [this] {
        forgetPixels();
        update();
    });
}

void DayColumn::setContent(const QList<epg::Event>& events, const QList<Span>& eventSpans, const QList<Span>& gapSpans,
                           const QDateTime& now, const QString& focusId)
{
    const qint64 dayEndSecs = m_dayStartSecs + kDaySecs;
    QList<TimelineGeometry::Band> gaps;
    for (const Span& span : gapSpans) {
        // Ends are exclusive: a gap that ends exactly at midnight belongs to the earlier day only.
        if (span.valid && span.endSecs > m_dayStartSecs && span.startSecs < dayEndSecs)
            if (const auto band = m_geometry.gap(m_dayStart, span.start, span.end))
                gaps.append(*band);
    }
    QList<Placed> blocks = place(events, eventSpans, focusId);
    // A block that looks as it did keeps its laid-out text.
    QList<Text> texts;
    texts.reserve(blocks.size());
    for (qsizetype i = 0; i < blocks.size(); ++i) {
        // looksLike covers the title, times and marks, which the laid-out text depends on. Its
        // other input, the width, is checked in paintBlock.
        const bool same = i < m_blocks.size() && blocks.at(i).looksLike(m_blocks.at(i));
        texts.append(same ? m_texts.at(i) : Text{});
    }
    const std::optional<qreal> nowY = m_geometry.nowY(m_dayStart, now);
    // Must come before the assignments below, since the members still hold the old picture here.
    const QRegion region = dayChanges({m_blocks, m_gaps, m_nowY}, {blocks, gaps, nowY}, width());

    // Stored even when nothing looks different: a click hands out the event from this list,
    // including the fields that are not drawn.
    m_events = events;
    m_blocks = std::move(blocks);
    m_texts = std::move(texts);
    m_gaps = std::move(gaps);
    m_nowY = nowY;
    m_lastChange = region;
    changed(region);
}

// Two kinds of index are in play: i counts in events and eventSpans, while k counts in shown,
// layers, spans and parts, which hold only the programmes touching this day. A programme may yield
// several blocks, or none when it is fully covered.
QList<DayColumn::Placed> DayColumn::place(const QList<epg::Event>& events, const QList<Span>& eventSpans,
                                          const QString& focusId) const
{
    const qint64 dayEndSecs = m_dayStartSecs + kDaySecs;
    QList<int> shown;  // the programmes that touch the day
    QList<epg::Layer> layers;
    QList<LayerStack::Span> spans;
    for (int i = 0; i < events.size() && i < eventSpans.size(); ++i) {
        const Span& span = eventSpans.at(i);
        if (!span.valid || span.endSecs <= m_dayStartSecs || span.startSecs >= dayEndSecs)
            continue;
        shown.append(i);
        layers.append(events.at(i).layer());
        // Passed on unclipped, so that a programme running past midnight can still match its full
        // span in the test for whole below.
        spans.append({span.startSecs, span.endSecs});
    }
    const QList<QList<LayerStack::Span>> parts = LayerStack::visibleParts(layers, spans);

    // Lowest layer first, then by time and id: the order the server listed them in never
    // shows.
    QList<int> order(shown.size());
    std::iota(order.begin(), order.end(), 0);
    // Blocks are painted in this order, so higher layers land on top, and blockAt searches from
    // the end to match.
    std::sort(order.begin(), order.end(), [&](int a, int b) {
        const int ra = LayerStack::rank(layers.at(a));
        const int rb = LayerStack::rank(layers.at(b));
        if (ra != rb)
            return ra < rb;
        if (spans.at(a).start != spans.at(b).start)
            return spans.at(a).start < spans.at(b).start;
        if (spans.at(a).end != spans.at(b).end)
            return spans.at(a).end < spans.at(b).end;
        return events.at(shown.at(a)).id() < events.at(shown.at(b)).id();
    });

    const std::string focus = focusId.toStdString();
    QList<Placed> blocks;
    for (int k : order) {
        const int i = shown.at(k);
        const Span& span = eventSpans.at(i);
        const epg::Event& e = events.at(i);
        const QList<LayerStack::Span>& visible = parts.at(k);
        const bool whole =
            visible.size() == 1 && visible.first().start == span.startSecs && visible.first().end == span.endSecs;
        for (const LayerStack::Span& part : visible) {
            Placed placed;
            if (whole) {
                // An uncovered programme takes its place from the geometry's own block rule, which
                // may also give no block at all.
                const auto block = m_geometry.block(m_dayStart, span.start, span.end);
                if (!block)
                    continue;
                placed.top = block->top;
                placed.height = block->height;
                placed.showsTimes = block->showsTimes;
            } else {
                // A covered programme shows only where it airs: each uncovered part at its
                // true size, and a part too short for a title as a slim marker.
                const qint64 from = std::max(part.start, m_dayStartSecs);
                const qint64 to = std::min(part.end, dayEndSecs);
                if (to <= from)
                    continue;
                const qreal top = m_geometry.y(m_dayStart, QDateTime::fromSecsSinceEpoch(from, Qt::UTC));
                const qreal height = m_geometry.y(m_dayStart, QDateTime::fromSecsSinceEpoch(to, Qt::UTC)) - top;
                placed.top = top;
                // Judged on the true height, before one pixel is taken off as the space to the
                // next block. A part 20 px high is drawn 19 high; one of 1.5 px is drawn 2 high,
                // so that it stays visible.
                placed.slim = height < TimelineGeometry::minBlockHeight;
                placed.height = std::max<qreal>(2, height - 1);
                placed.showsTimes = !placed.slim && placed.height >= TimelineGeometry::timeLineFrom;
            }
            placed.event = i;
            placed.title = labels::eventTitle(e.title());
            placed.startSecs = span.startSecs;
            placed.endSecs = span.endSecs;
            placed.layer = e.layer();
            placed.locked = e.locked();
            placed.conflict = e.conflict();
            if (placed.showsTimes) {
                // Formatting times is the most expensive part of this; most blocks keep theirs.
                const qsizetype at = blocks.size();
                // Looks only at the old block in the same position. A miss costs no more than
                // formatting again, and m_blocks still holds the old blocks because setContent
                // replaces it after this returns.
                const Placed* old = at < m_blocks.size() ? &m_blocks.at(at) : nullptr;
                if (old && old->showsTimes && old->startSecs == span.startSecs && old->endSecs == span.endSecs)
                    placed.times = old->times;
                else
                    placed.times = manila::fmtClock(span.start) + QStringLiteral(" - ") + manila::fmtClock(span.end);
            }
            // Without the test for empty, an event with an empty id would look focused when no
            // focus is set.
            placed.focused = !focus.empty() && e.id() == focus;
            blocks.append(std::move(placed));
        }
    }
    return blocks;
}

void DayColumn::setOnOpenEvent(std::function<void(const epg::Event&)> onOpenEvent)
{
    m_onOpenEvent = std::move(onOpenEvent);
}

void DayColumn::setOnCreateAt(std::function<void(QDateTime)> onCreateAt)
{
    m_onCreateAt = std::move(onCreateAt);
}

// The unrounded rectangle, used for finding the block under the mouse; painting uses blockBox.
QRectF DayColumn::blockRect(int i) const
{
    const Placed& b = m_blocks.at(i);
    const qreal inset = TimelineGeometry::blockInset;
    return QRectF(inset, b.top, std::max<qreal>(0, width() - 2 * inset), b.height);
}

// The block on whole pixels, so its edges stay crisp and back-to-back blocks keep
// exactly one pixel between them.
QRectF DayColumn::blockBox(const Placed& b) const
{
    const qreal inset = TimelineGeometry::blockInset;
    // Rounds both edges, not the height: top 10.4 and height 20.2 end at 30.6, so the box runs
    // from 10 to 31. Neighbours that share an edge value thus round it alike.
    const qreal top = std::round(b.top);
    return QRectF(inset, top, std::max<qreal>(0, width() - 2 * inset), std::round(b.top + b.height) - top);
}

// Searches from the last block back, so where blocks overlap the one painted on top wins. Returns
// -1 over empty space.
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

// Both steps are needed: update alone would make paintEvent copy the old pixels again, because it
// redraws only what m_valid lacks.
void DayColumn::changed(const QRegion& region)
{
    if (region.isEmpty())
        return;
    m_valid -= region;
    update(region);
}

void DayColumn::forgetPixels()
{
    // The laid-out text stays: light and dark change colours, not fonts or widths.
    m_valid = QRegion();
    // The glyphs are keyed by colour, so old ones would not be drawn wrongly, but they would pile
    // up with each palette.
    m_tiles.clear();
    m_frame.clear();
}

void DayColumn::resizeEvent(QResizeEvent* event)
{
    m_valid = QRegion();
    QWidget::resizeEvent(event);
}

// Parts of the image still valid are only copied, so exposing the column again paints no blocks.
void DayColumn::paintEvent(QPaintEvent* event)
{
    const qreal dpr = devicePixelRatioF();
    const QSize pixelSize = size() * dpr;
    if (pixelSize.isEmpty())
        return;
    if (m_pixels.size() != pixelSize || m_pixels.devicePixelRatio() != dpr) {
        // The glyph keys leave out the pixel ratio, so glyphs made for another ratio must go
        // before mark looks for them.
        if (m_pixels.devicePixelRatio() != dpr) {
            m_tiles.clear();
            m_frame.clear();
        }
        // A new image has undefined contents. With m_valid emptied, each part is cleared and
        // painted before it is first shown.
        m_pixels = QImage(pixelSize, QImage::Format_ARGB32_Premultiplied);
        m_pixels.setDevicePixelRatio(dpr);
        m_valid = QRegion();
    }
    const QRegion need = event->region() - m_valid;
    if (!need.isEmpty()) {
        paintInto(need);
        m_valid += need;
    }
    QPainter painter(this);
    // The target is in widget units and the source in image pixels: at ratio 2, a rectangle at y
    // 10 and 20 high is read from y 20, 40 high.
    for (const QRect& r : event->region())
        painter.drawImage(r, m_pixels, QRectF(QPointF(r.topLeft()) * dpr, QSizeF(r.size()) * dpr));
}

//   │ 1 px separator at the left; hour lines at h × hour height (half opacity)
//   │ ░░░░ gap bands: danger at 7 %, full width
//   │  ┃▓▓▓▓▓▓▓▓▓▓┐  block: 2 px in from both sides, layer colour at 20 % (38 % focused),
//   │  ┃🔒 Title  │  radius 4, 3 px stripe; 4 × 2 px padding after the stripe
//   │  ┃06:00 - 07:00 (only when the block is at least 34 px tall)
//   │ ━━━━━━━━━━━━━  now line: 2 px, danger, above everything
void DayColumn::paintInto(const QRegion& region)
{
    const VeltrumPalette& p = VeltrumTheme::of(this);
    QPainter painter(&m_pixels);
    const VeltrumTextStyle caption = VeltrumText::caption(p);
    const QFont title = titleFont();
    Ink ink{p, title, QFontMetricsF(title), caption, QFontMetricsF(caption.font), {}};
    const qreal hourHeight = m_geometry.hourHeight();
    const QColor hourLine = veltrumWithAlpha(p.separator, p.separator.alphaF() * 0.5);
    const QColor gapColour = veltrumWithAlpha(p.danger, 0.07);

    // The rectangles of a region do not overlap, so translucent colours are laid down once per
    // pixel.
    for (const QRect& r : region) {
        ink.clip = r;
        painter.setClipRect(r);
        // Source mode replaces the pixels. Painting transparent in the normal mode would leave the
        // old ones, and translucent fills would darken with every repaint.
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.fillRect(r, Qt::transparent);
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);

        painter.fillRect(QRectF(0, 0, 1, height()), p.separator);
        // Starts at the last hour line at or above the rectangle: with 60 px hours and a top of
        // 130, that is hour 2, at 120. Midnight has no line, hence the minimum of 1.
        for (int h = std::max(1, int(r.top() / hourHeight)); h < 24 && h * hourHeight <= r.bottom() + 1; ++h)
            painter.fillRect(QRectF(1, h * hourHeight, width() - 1, 1), hourLine);
        for (const TimelineGeometry::Band& band : m_gaps) {
            const QRectF box(1, band.top, width() - 1, band.height);
            if (box.intersects(r))
                painter.fillRect(box, gapColour);
        }
        for (int i = 0; i < m_blocks.size(); ++i) {
            const Placed& b = m_blocks.at(i);
            // The pixel of slack allows for blockBox, whose rounding can move an edge past the
            // stored position.
            if (b.top <= r.bottom() + 1 && b.top + b.height >= r.top() - 1)
                paintBlock(painter, ink, i);
        }
        if (m_nowY)
            painter.fillRect(QRectF(0, *m_nowY, width(), TimelineGeometry::nowLineThickness), p.danger);
    }
}

// A block: its frame (BlockFrame), then the marks and text laid out once per width.
void DayColumn::paintBlock(QPainter& painter, Ink& ink, int i)
{
    const VeltrumPalette& p = ink.palette;
    const Placed& b = m_blocks.at(i);
    const QRectF box = blockBox(b);
    const QColor c = labels::layerColor(b.layer, p);
    BlockFrame::Look look{c, veltrumWithAlpha(c, b.focused ? 0.38 : 0.20), std::nullopt};
    if (b.conflict)
        look.border = p.danger;
    m_frame.paint(painter, box, look, m_pixels.devicePixelRatio());
    if (b.slim)
        return;

    const QRectF content = box.adjusted(kStripe + kPadX, kPadY, -kPadX, -kPadY);
    Text& text = m_texts[i];
    const int contentWidth = std::max(0, int(content.width()));
    // Space the glyphs take before the title. In a box 100 px wide the content is 100 - 3 - 4 - 4
    // = 89 px; a locked block in conflict uses 2 × 13 = 26 of it, which leaves 63 for the title.
    const qreal marks = (b.locked ? kIconSize + kIconGap : 0) + (b.conflict ? kIconSize + kIconGap : 0);
    // Layout waits until a block is first painted at a width. The title's width can turn negative
    // in a narrow column; the text cache treats that as zero.
    if (text.width != contentWidth) {
        text.width = contentWidth;
        text.titleX = marks;
        text.title = m_textCache->text(b.title, int(contentWidth - marks), ink.title);
        if (b.showsTimes)
            text.times = m_textCache->text(b.times, contentWidth, ink.caption.font);
    }

    // The first line is taller than a short block: keep its text inside the block.
    const bool clips = content.top() + kTitleLine > box.bottom() || marks > contentWidth;
    // Setting a clip replaces the earlier one, so it is cut with the rectangle being painted;
    // otherwise text would be drawn a second time over pixels that are still valid.
    if (clips)
        painter.setClipRect(box.toAlignedRect() & ink.clip);
    qreal x = content.left();
    const qreal iconTop = content.top() + (kTitleLine - kIconSize) / 2;
    if (b.locked) {
        painter.drawPixmap(QPointF(x, iconTop), mark(int(Tile::padlock), c));
        x += kIconSize + kIconGap;
    }
    if (b.conflict) {
        painter.drawPixmap(QPointF(x, iconTop), mark(int(Tile::warning), p.danger));
        x += kIconSize + kIconGap;
    }
    painter.setFont(ink.title);
    painter.setPen(p.text);
    // Static text is placed by its top left corner, not its baseline, so centring needs only the
    // two heights.
    painter.drawStaticText(
        QPointF(content.left() + text.titleX, content.top() + std::round((kTitleLine - ink.titleMetrics.height()) / 2)),
        text.title);
    if (b.showsTimes) {
        painter.setFont(ink.caption.font);
        painter.setPen(ink.caption.color);
        const qreal lineTop = content.top() + kTitleLine;
        painter.drawStaticText(
            QPointF(content.left(), lineTop + std::round((ink.caption.lineHeight - ink.captionMetrics.height()) / 2)),
            text.times);
    }
    // Gives the following blocks the full rectangle again.
    if (clips)
        painter.setClipRect(ink.clip);
}

// The reference points into m_tiles and holds only until the next insert or clear, so callers draw
// it at once.
const QPixmap& DayColumn::mark(int role, const QColor& colour)
{
    const quint64 key = tileKey(Tile(role), colour);
    auto found = m_tiles.constFind(key);
    if (found != m_tiles.constEnd())
        return *found;
    const qreal dpr = m_pixels.devicePixelRatio();
    QPixmap glyph(QSize(kIconSize, kIconSize) * dpr);
    glyph.setDevicePixelRatio(dpr);
    glyph.fill(Qt::transparent);
    QPainter painter(&glyph);
    painter.setRenderHint(QPainter::Antialiasing);
    VeltrumIcon::paint(painter, QRectF(0, 0, kIconSize, kIconSize),
                       Tile(role) == Tile::padlock ? VeltrumIconRole::padlock : VeltrumIconRole::warning, kIconSize,
                       colour);
    // Painting must end before the pixmap is copied into the hash.
    painter.end();
    return *m_tiles.insert(key, glyph);
}

// Remembers the block under the press, or -1 for empty space, for the release to compare with.
void DayColumn::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(event);
    m_pressed = true;
    m_pressedBlock = blockAt(event->position());
    event->accept();
}

// Counts as a click only when press and release find the same block index. Two different empty
// spots both give -1, so a drag across empty space creates at the point of release.
void DayColumn::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !m_pressed)
        return QWidget::mouseReleaseEvent(event);
    m_pressed = false;
    const QPointF pos = event->position();
    const int block = blockAt(pos);
    // The widget holding the press also receives a release outside its bounds, which must not
    // count.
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

// Relies on the mouse tracking set in the constructor; without it moves arrive only while a button
// is down.
void DayColumn::mouseMoveEvent(QMouseEvent* event)
{
    if (blockAt(event->position()) >= 0)
        setCursor(Qt::PointingHandCursor);
    else
        unsetCursor();
    QWidget::mouseMoveEvent(event);
}
