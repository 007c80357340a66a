#include "ui/timeline/day_column.h"

#include <cmath>

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include "kit/veltrum_icon.h"
#include "kit/veltrum_text.h"
#include "kit/veltrum_theme.h"
#include "ui/timeline/block_text_cache.h"
#include "util/int64.h"
#include "util/labels.h"
#include "util/manila.h"

namespace {
constexpr int kRadius = 4;
constexpr int kStripe = 3;
constexpr qreal kPadX = 4;
constexpr qreal kPadY = 2;
constexpr int kIconSize = 10;
constexpr qreal kIconGap = 3;
constexpr qreal kTitleLine = 15;
constexpr qreal kBorder = 1.5;

QFont titleFont()
{
    QFont font = VeltrumText::uiFont(12);
    font.setWeight(QFont::DemiBold);
    return font;
}

// Keys of the small images the column keeps: a glyph, or one corner of a block's frame.
enum class Tile : quint64 { padlock, warning, corner };

quint64 tileKey(Tile tile, const QColor& colour, int variant = 0)
{
    return (quint64(tile) << 40) | (quint64(variant) << 32) | colour.rgba();
}

// The whole frame of a block (fill, stripe, conflict border) as one shape, drawn with
// paths. Used for the corner tiles, and for blocks too small to be drawn in slices.
void paintFrame(QPainter& painter, const QRectF& box, const QColor& c, const QColor& fill, const QColor* border)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(box, kRadius, kRadius);
    painter.fillPath(shape, fill);
    painter.setClipPath(shape, Qt::IntersectClip);
    painter.fillRect(QRectF(box.left(), box.top(), kStripe, box.height()), c);
    if (border) {
        painter.setPen(QPen(*border, kBorder));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(box.adjusted(kBorder / 2, kBorder / 2, -kBorder / 2, -kBorder / 2), kRadius, kRadius);
    }
    painter.restore();
}
}  // namespace

struct DayColumn::Ink {
    const VeltrumPalette& palette;
    QFont title;
    QFontMetricsF titleMetrics;
    VeltrumTextStyle caption;
    QFontMetricsF captionMetrics;
    QRect clip;  // the rectangle being painted
};

bool DayColumn::Placed::looksLike(const Placed& o) const
{
    return top == o.top && height == o.height && layer == o.layer && locked == o.locked && conflict == o.conflict
        && focused == o.focused && showsTimes == o.showsTimes && title == o.title && times == o.times;
}

DayColumn::Span DayColumn::spanOf(const google::protobuf::Timestamp& start, const google::protobuf::Timestamp& end)
{
    const auto s = int64::instant(start);
    const auto e = int64::instant(end);
    if (!s || !e || !s->isValid() || !e->isValid())
        return {};
    return {*s, *e, s->toSecsSinceEpoch(), e->toSecsSinceEpoch(), true};
}

DayColumn::DayColumn(TimelineGeometry geometry, int index, std::shared_ptr<BlockTextCache> texts, QWidget* parent)
    : QWidget(parent)
    , m_geometry(std::move(geometry))
    , m_textCache(texts ? std::move(texts) : std::make_shared<BlockTextCache>())
    , m_dayStart(m_geometry.dayStart(index))
    , m_dayStartSecs(m_dayStart.toSecsSinceEpoch())
{
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    VeltrumTheme::follow(this, [this] {
        forgetPixels();
        update();
    });
}

void DayColumn::setContent(const QList<epg::Event>& events, const QList<Span>& eventSpans,
                           const QList<Span>& gapSpans, const QDateTime& now, const QString& focusId)
{
    constexpr qint64 daySecs = 24 * 3600;
    const qint64 dayEndSecs = m_dayStartSecs + daySecs;
    const auto touches = [&](const Span& span) {
        return span.valid && span.endSecs > m_dayStartSecs && span.startSecs < dayEndSecs;
    };

    QList<TimelineGeometry::Band> gaps;
    for (const Span& span : gapSpans) {
        if (touches(span))
            if (const auto band = m_geometry.gap(m_dayStart, span.start, span.end))
                gaps.append(*band);
    }

    QList<Placed> blocks;
    QList<Text> texts;
    const std::string focus = focusId.toStdString();
    for (int i = 0; i < events.size() && i < eventSpans.size(); ++i) {
        const Span& span = eventSpans.at(i);
        if (!touches(span))
            continue;
        const auto block = m_geometry.block(m_dayStart, span.start, span.end);
        if (!block)
            continue;
        const epg::Event& e = events.at(i);
        const int at = int(blocks.size());
        const Placed* old = at < m_blocks.size() ? &m_blocks.at(at) : nullptr;
        Placed placed;
        placed.event = i;
        placed.title = labels::eventTitle(e.title());
        placed.startSecs = span.startSecs;
        placed.endSecs = span.endSecs;
        placed.top = block->top;
        placed.height = block->height;
        placed.layer = e.layer();
        placed.locked = e.locked();
        placed.conflict = e.conflict();
        placed.showsTimes = block->showsTimes;
        if (placed.showsTimes) {
            // Formatting times is the dearest part of this; most blocks keep theirs.
            if (old && old->showsTimes && old->startSecs == span.startSecs && old->endSecs == span.endSecs)
                placed.times = old->times;
            else
                placed.times = manila::fmtClock(span.start) + QStringLiteral(" - ") + manila::fmtClock(span.end);
        }
        placed.focused = !focus.empty() && e.id() == focus;
        texts.append(old && placed.looksLike(*old) ? m_texts.at(at) : Text{});
        blocks.append(std::move(placed));
    }
    const std::optional<qreal> nowY = m_geometry.nowY(m_dayStart, now);

    // Only what looks different is painted again: full-width strips around each changed
    // block, the old and new now line, and the gaps when they changed.
    QRegion region;
    const auto strip = [this](qreal top, qreal height) {
        return QRect(0, int(std::floor(top)) - 1, width(), int(std::ceil(height)) + 3);
    };
    for (int i = 0; i < std::max(blocks.size(), m_blocks.size()); ++i) {
        const Placed* before = i < m_blocks.size() ? &m_blocks.at(i) : nullptr;
        const Placed* after = i < blocks.size() ? &blocks.at(i) : nullptr;
        if (before && after && before->looksLike(*after))
            continue;
        if (before)
            region += strip(before->top, before->height);
        if (after)
            region += strip(after->top, after->height);
    }
    const auto sameBands = [](const QList<TimelineGeometry::Band>& a, const QList<TimelineGeometry::Band>& b) {
        if (a.size() != b.size())
            return false;
        for (int i = 0; i < a.size(); ++i)
            if (a.at(i).top != b.at(i).top || a.at(i).height != b.at(i).height)
                return false;
        return true;
    };
    if (!sameBands(gaps, m_gaps)) {
        for (const TimelineGeometry::Band& band : m_gaps)
            region += strip(band.top, band.height);
        for (const TimelineGeometry::Band& band : gaps)
            region += strip(band.top, band.height);
    }
    if (nowY != m_nowY) {
        if (m_nowY)
            region += strip(*m_nowY, TimelineGeometry::nowLineThickness);
        if (nowY)
            region += strip(*nowY, TimelineGeometry::nowLineThickness);
    }

    m_events = events;
    m_blocks = std::move(blocks);
    m_texts = std::move(texts);
    m_gaps = std::move(gaps);
    m_nowY = nowY;
    m_lastChange = region;
    changed(region);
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

// The block on whole pixels, so its edges stay crisp and back-to-back blocks keep
// exactly one pixel between them.
QRectF DayColumn::blockBox(const Placed& b) const
{
    const qreal inset = TimelineGeometry::blockInset;
    const qreal top = std::round(b.top);
    return QRectF(inset, top, std::max<qreal>(0, width() - 2 * inset), std::round(b.top + b.height) - top);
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
    m_tiles.clear();
}

void DayColumn::resizeEvent(QResizeEvent* event)
{
    m_valid = QRegion();
    QWidget::resizeEvent(event);
}

void DayColumn::paintEvent(QPaintEvent* event)
{
    const qreal dpr = devicePixelRatioF();
    const QSize pixelSize = size() * dpr;
    if (pixelSize.isEmpty())
        return;
    if (m_pixels.size() != pixelSize || m_pixels.devicePixelRatio() != dpr) {
        if (m_pixels.devicePixelRatio() != dpr)
            m_tiles.clear();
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

    for (const QRect& r : region) {
        ink.clip = r;
        painter.setClipRect(r);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.fillRect(r, Qt::transparent);
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);

        painter.fillRect(QRectF(0, 0, 1, height()), p.separator);
        for (int h = std::max(1, int(r.top() / hourHeight)); h < 24 && h * hourHeight <= r.bottom() + 1; ++h)
            painter.fillRect(QRectF(1, h * hourHeight, width() - 1, 1), hourLine);
        for (const TimelineGeometry::Band& band : m_gaps) {
            const QRectF box(1, band.top, width() - 1, band.height);
            if (box.intersects(r))
                painter.fillRect(box, gapColour);
        }
        for (int i = 0; i < m_blocks.size(); ++i) {
            const Placed& b = m_blocks.at(i);
            if (b.top <= r.bottom() + 1 && b.top + b.height >= r.top() - 1)
                paintBlock(painter, ink, i);
        }
        if (m_nowY)
            painter.fillRect(QRectF(0, *m_nowY, width(), TimelineGeometry::nowLineThickness), p.danger);
    }
}

// A block is drawn in slices rather than as one rounded shape: the four corners are
// small images made once per look, the rest are plain rectangles. The text is laid out
// once per width and drawn from that.
//
//   ┌corner┬────── top band ──────┬corner┐  4 px
//   │stripe│ body                        │
//   └corner┴────── bottom band ───┴corner┘  4 px
void DayColumn::paintBlock(QPainter& painter, Ink& ink, int i)
{
    const VeltrumPalette& p = ink.palette;
    const Placed& b = m_blocks.at(i);
    const QRectF box = blockBox(b);
    const QColor c = labels::layerColor(b.layer, p);
    const QColor fill = veltrumWithAlpha(c, b.focused ? 0.38 : 0.20);
    const qreal r = kRadius;
    const qreal w = box.width();
    const qreal h = box.height();

    if (w < 2 * r + kStripe || h < 2 * r) {
        paintFrame(painter, box, c, fill, b.conflict ? &p.danger : nullptr);
    } else {
        const int variant = (b.focused ? 1 : 0) | (b.conflict ? 2 : 0);
        const quint64 key = tileKey(Tile::corner, c, variant);
        auto corners = m_tiles.constFind(key);
        if (corners == m_tiles.constEnd()) {
            // One image holds all four corners: a frame of 2r × 2r cut to r × r pieces.
            const qreal dpr = m_pixels.devicePixelRatio();
            QPixmap tile(QSize(2 * kRadius, 2 * kRadius) * dpr);
            tile.setDevicePixelRatio(dpr);
            tile.fill(Qt::transparent);
            QPainter tilePainter(&tile);
            paintFrame(tilePainter, QRectF(0, 0, 2 * r, 2 * r), c, fill, b.conflict ? &p.danger : nullptr);
            tilePainter.end();
            corners = m_tiles.insert(key, tile);
        }
        const qreal dpr = corners->devicePixelRatio();
        const auto corner = [&](qreal x, qreal y, qreal sx, qreal sy) {
            painter.drawPixmap(QRectF(x, y, r, r), *corners, QRectF(sx * dpr, sy * dpr, r * dpr, r * dpr));
        };
        const qreal left = box.left();
        const qreal top = box.top();
        const qreal right = box.right();
        const qreal bottom = box.bottom();
        corner(left, top, 0, 0);
        corner(right - r, top, r, 0);
        corner(left, bottom - r, 0, r);
        corner(right - r, bottom - r, r, r);
        painter.fillRect(QRectF(left + r, top, w - 2 * r, r), fill);
        painter.fillRect(QRectF(left + r, bottom - r, w - 2 * r, r), fill);
        painter.fillRect(QRectF(left, top + r, kStripe, h - 2 * r), c);
        painter.fillRect(QRectF(left + kStripe, top + r, w - kStripe, h - 2 * r), fill);
        if (b.conflict) {
            // A 1.5 px line: one full pixel and one at half strength inside it.
            const QColor half = veltrumWithAlpha(p.danger, p.danger.alphaF() * 0.5);
            painter.fillRect(QRectF(left + r, top, w - 2 * r, 1), p.danger);
            painter.fillRect(QRectF(left + r, top + 1, w - 2 * r, 1), half);
            painter.fillRect(QRectF(left + r, bottom - 1, w - 2 * r, 1), p.danger);
            painter.fillRect(QRectF(left + r, bottom - 2, w - 2 * r, 1), half);
            painter.fillRect(QRectF(left, top + r, 1, h - 2 * r), p.danger);
            painter.fillRect(QRectF(left + 1, top + r, 1, h - 2 * r), half);
            painter.fillRect(QRectF(right - 1, top + r, 1, h - 2 * r), p.danger);
            painter.fillRect(QRectF(right - 2, top + r, 1, h - 2 * r), half);
        }
    }

    const QRectF content = box.adjusted(kStripe + kPadX, kPadY, -kPadX, -kPadY);
    Text& text = m_texts[i];
    const int contentWidth = std::max(0, int(content.width()));
    const qreal marks = (b.locked ? kIconSize + kIconGap : 0) + (b.conflict ? kIconSize + kIconGap : 0);
    if (text.width != contentWidth) {
        text.width = contentWidth;
        text.titleX = marks;
        text.title = m_textCache->text(b.title, int(contentWidth - marks), ink.title);
        if (b.showsTimes)
            text.times = m_textCache->text(b.times, contentWidth, ink.caption.font);
    }

    // The first line is taller than a short block: keep its text inside the block.
    const bool clips = content.top() + kTitleLine > box.bottom() || marks > contentWidth;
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
    if (clips)
        painter.setClipRect(ink.clip);
}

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
    painter.end();
    return *m_tiles.insert(key, glyph);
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
