/*
 * Turns the expanded items of a week into seven day rows and paints them in two columns.
 * previewDays() makes the texts, setDays() stores them, and paintEvent() draws them without
 * working out any times. sizeHint() and paintEvent() both use rowHeight(), so the height asked of
 * the layout matches what is painted.
 */
#include "ui/patterns/week_preview.h"

#include <QPainter>
#include <cmath>

#include "kit/veltrum_text.h"
#include "kit/veltrum_theme.h"
#include "util/manila.h"

namespace {
constexpr int kRowPadding = 6;
const char* const kDayNames[] = {QT_TRANSLATE_NOOP("WeekPreview", "Mon"), QT_TRANSLATE_NOOP("WeekPreview", "Tue"),
                                 QT_TRANSLATE_NOOP("WeekPreview", "Wed"), QT_TRANSLATE_NOOP("WeekPreview", "Thu"),
                                 QT_TRANSLATE_NOOP("WeekPreview", "Fri"), QT_TRANSLATE_NOOP("WeekPreview", "Sat"),
                                 QT_TRANSLATE_NOOP("WeekPreview", "Sun")};
}  // namespace

// Days without items are kept, with no lines. Lines follow the order of the items, and an item
// that runs past midnight appears only under its starting date.
QList<PreviewDay> previewDays(const QList<ExpandedItem>& items, const QDateTime& weekStartWall)
{
    QList<PreviewDay> days;
    const QDate first = weekStartWall.date();
    for (int offset = 0; offset < 7; ++offset) {
        const QDate date = first.addDays(offset);
        PreviewDay day;
        // dayOfWeek() runs from 1 for Monday to 7 for Sunday, hence the - 1.
        day.label = WeekPreview::tr("%1 %2/%3")
                        .arg(WeekPreview::tr(kDayNames[date.dayOfWeek() - 1]), QString::number(date.day()),
                             QString::number(date.month()));
        for (const ExpandedItem& item : items) {
            if (item.date.date() != date)
                continue;
            // The end wraps at midnight: a start at minute 1380 plus 90 minutes is 1470, which
            // becomes minute 30 of the next day.
            QString text = manila::fmtHm(item.startMinute) + QStringLiteral(" - ")
                           + manila::fmtHm((item.startMinute + item.durationMinutes) % 1440) + QStringLiteral("  ")
                           + item.title;
            if (item.oneOff)
                text += WeekPreview::tr("  (one-off)");
            day.lines.append({text, item.oneOff});
        }
        days.append(day);
    }
    return days;
}

WeekPreview::WeekPreview(QWidget* parent)
    : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

// New rows can change the height, so the layout is told; the repaint is asked for separately
// because the size may stay the same.
void WeekPreview::setDays(QList<PreviewDay> days)
{
    m_days = std::move(days);
    updateGeometry();
    update();
}

// Rounded up so that rows fall on whole pixels and no line gets less than its height.
int WeekPreview::lineHeight() const
{
    return int(std::ceil(VeltrumText::body(VeltrumTheme::of(this)).lineHeight));
}

int WeekPreview::rowHeight(const PreviewDay& day) const
{
    return 2 * kRowPadding + int(std::max<qsizetype>(1, day.lines.size())) * lineHeight();
}

QSize WeekPreview::sizeHint() const
{
    int height = 0;
    for (const PreviewDay& day : m_days)
        height += rowHeight(day) + 1;
    // The loop counts a separator for each row, but the last row has none. Seven rows of 32 give 7
    // * 33 - 1 = 230; with no days the -1 is raised to 0.
    return {dayColumnWidth + 200, std::max(0, height - 1)};
}

//   ┌ 90 ──────┬ rest ───────────────────────────┐
//   │ Mon 9/3  │ 06:00 - 07:30  Morning News     │  6 px padding above and below
//   │          │ 20:00 - 21:00  Film  (one-off)  │  warning colour
//   ├──────────┴─────────────────────────────────┤  1 px separator
//   │ Tue 10/3 │ nothing                         │  caption style
void WeekPreview::paintEvent(QPaintEvent*)
{
    const VeltrumPalette& p = VeltrumTheme::of(this);
    QPainter painter(this);
    const VeltrumTextStyle dayStyle = VeltrumText::body(p).withWeight(QFont::DemiBold);
    const VeltrumTextStyle body = VeltrumText::body(p);
    const VeltrumTextStyle oneOff = body.withColor(p.warning);
    const VeltrumTextStyle caption = VeltrumText::caption(p);
    const int line = lineHeight();
    const qreal textWidth = width() - dayColumnWidth;
    int y = 0;
    for (int i = 0; i < m_days.size(); ++i) {
        const PreviewDay& day = m_days.at(i);
        // The separator goes above each row but the first, which matches the count in sizeHint().
        if (i > 0) {
            painter.fillRect(QRect(0, y, width(), 1), p.separator);
            y += 1;
        }
        const int top = y + kRowPadding;
        dayStyle.draw(painter, QRectF(0, top, dayColumnWidth, line), day.label);
        if (day.lines.isEmpty())
            caption.draw(painter, QRectF(dayColumnWidth, top, textWidth, line), tr("nothing"));
        for (int n = 0; n < day.lines.size(); ++n) {
            const PreviewDay::Line& l = day.lines.at(n);
            (l.oneOff ? oneOff : body).draw(painter, QRectF(dayColumnWidth, top + n * line, textWidth, line), l.text);
        }
        y += rowHeight(day);
    }
}
