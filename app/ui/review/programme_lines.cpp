/*
 * Lays out and paints a list of programme lines of varying height in a single widget. layoutFor()
 * computes the top of each line for a width and caches the result; height queries, hit tests,
 * tooltips and painting all read that layout, so they agree on where a line is. setLines() drops
 * the cached layouts and measurements, and the next query builds them again.
 */
#include "ui/review/programme_lines.h"

#include <QFontMetrics>
#include <QHelpEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QToolTip>
#include <algorithm>
#include <cmath>

#include "kit/veltrum_text.h"
#include "kit/veltrum_theme.h"

ProgrammeLines::ProgrammeLines(std::function<QColor(const VeltrumPalette&)> signColour, QWidget* parent)
    : QWidget(parent)
    , m_signColour(std::move(signColour))
{
    // Not Fixed: a fixed height would be capped at the size hint of the width before the
    // last resize, and lines that wrap differently would sit in a cell of another height.
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    setAccessibleName(tr("Programmes"));
}

void ProgrammeLines::setLines(QList<ProgrammeLine> lines)
{
    m_lines = std::move(lines);
    m_descriptionWidths.clear();
    // The default width of -1 matches no real width, so both slots count as empty. Without this,
    // the tops of the old list would be used for the new lines.
    m_layouts[0] = m_layouts[1] = {};
    updateGeometry();
    update();
}

int ProgrammeLines::titleHeight() const
{
    // Rounded up, so a fractional line height does not cut the bottom of the title.
    return int(std::ceil(VeltrumText::body(VeltrumTheme::of(this)).lineHeight));
}

// Returns the layout for a width, building it on a miss. With a title height of 20 and a caption
// spacing of 15, a plain, a one-line described and a plain programme get tops 0, 26 and 67 and a
// total height of 93.
const ProgrammeLines::Layout& ProgrammeLines::layoutFor(int width) const
{
    for (int i = 0; i < 2; ++i) {
        if (m_layouts[i].width == width)
            return m_layouts[i];
    }
    const QFontMetrics metrics(VeltrumText::caption(VeltrumTheme::of(this)).font);
    if (m_descriptionWidths.size() != m_lines.size()) {
        m_descriptionWidths.clear();
        m_descriptionWidths.reserve(m_lines.size());
        for (const ProgrammeLine& line : m_lines)
            m_descriptionWidths.append(line.description.isEmpty() ? 0 : metrics.horizontalAdvance(line.description));
    }
    // paintEvent() must use this same width, floor of 40 included, or descriptions would wrap
    // differently from the height reserved for them.
    const int textWidth = std::max(40, width - kSignWidth - kTimeWidth);
    const int title = titleHeight();
    const int oneLine = metrics.lineSpacing();
    Layout layout;
    layout.width = width;
    layout.tops.reserve(m_lines.size());
    int y = 0;
    for (qsizetype i = 0; i < m_lines.size(); ++i) {
        layout.tops.append(y);
        y += 2 * kPadding + title;
        const QString& description = m_lines[i].description;
        if (description.isEmpty())
            continue;
        if (m_descriptionWidths[i] <= textWidth)
            y += oneLine;
        else
            y += metrics.boundingRect(QRect(0, 0, textWidth, 1 << 20), Qt::TextWordWrap, description).height();
    }
    layout.height = y;
    // Flips between slots 0 and 1, so a build overwrites the older of the two layouts and the one
    // returned before it stays intact.
    m_newest = 1 - m_newest;
    m_layouts[m_newest] = std::move(layout);
    return m_layouts[m_newest];
}

int ProgrammeLines::heightForWidth(int width) const
{
    return layoutFor(width).height;
}

QSize ProgrammeLines::sizeHint() const
{
    const int width = this->width() > 0 ? this->width() : kSignWidth + kTimeWidth + 320;
    return QSize(width, heightForWidth(width));
}

QSize ProgrammeLines::minimumSizeHint() const
{
    // At 18 + 150 + 40 = 208 px the text column just reaches its floor of 40 px.
    return QSize(kSignWidth + kTimeWidth + 40, 0);
}

QRect ProgrammeLines::lineRect(int index) const
{
    const Layout& layout = layoutFor(width());
    if (index < 0 || index >= layout.tops.size())
        return {};
    const int bottom = index + 1 < layout.tops.size() ? layout.tops[index + 1] : layout.height;
    return QRect(0, layout.tops[index], width(), bottom - layout.tops[index]);
}

// Finds the last line whose top is at or above y. With tops 0, 26 and 67, y = 26 gives 1 and y =
// 66 still gives 1. A y above the first line, or an empty list, gives -1; a y past the end gives
// the last line.
int ProgrammeLines::lineAt(int y) const
{
    const Layout& layout = layoutFor(width());
    const auto after = std::upper_bound(layout.tops.begin(), layout.tops.end(), y);
    return int(after - layout.tops.begin()) - 1;
}

void ProgrammeLines::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    const VeltrumPalette& palette = VeltrumTheme::of(this);
    const VeltrumTextStyle sign = VeltrumText::body(palette, m_signColour(palette), QFont::Bold);
    const VeltrumTextStyle body = VeltrumText::body(palette);
    const VeltrumTextStyle caption = VeltrumText::caption(palette);
    const int title = titleHeight();
    const int textX = kSignWidth + kTimeWidth;
    const int textWidth = std::max(40, width() - textX);

    const QRect clip = event->rect();
    m_painted = 0;
    // Starts at the line that holds the top of the exposed area and stops at the first one below
    // it, so the cost follows what is visible and not the length of the list.
    for (int i = std::max(0, lineAt(clip.top())); i < m_lines.size(); ++i) {
        const QRect box = lineRect(i);
        if (box.top() > clip.bottom())
            break;
        const ProgrammeLine& line = m_lines[i];
        const int y = box.top() + kPadding;
        sign.draw(painter, QRectF(0, y, kSignWidth, title), line.sign);
        caption.draw(painter, QRectF(kSignWidth, y, kTimeWidth - 8, title), line.time);
        body.draw(painter, QRectF(textX, y, textWidth, title), line.title);
        if (!line.description.isEmpty()) {
            painter.setFont(caption.font);
            painter.setPen(caption.color);
            // QRect::bottom() is the last row inside the box, hence the + 1. A box at top 26 with
            // height 41 and a title height of 20 leaves 64 - 49 = 15 px for the description.
            painter.drawText(QRect(textX, y + title, textWidth, box.bottom() + 1 - kPadding - (y + title)),
                             Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, line.description);
        }
        ++m_painted;
    }
}

bool ProgrammeLines::event(QEvent* event)
{
    // A title cut at the pane's edge reads in full in the tooltip.
    if (event->type() == QEvent::ToolTip) {
        const auto* help = static_cast<QHelpEvent*>(event);
        const int index = lineAt(help->pos().y());
        if (index >= 0 && index < m_lines.size()) {
            const ProgrammeLine& line = m_lines[index];
            QString text = line.title;
            if (!line.description.isEmpty())
                text += QLatin1Char('\n') + line.description;
            QToolTip::showText(help->globalPos(), text, this, lineRect(index));
        } else {
            QToolTip::hideText();
        }
        return true;
    }
    return QWidget::event(event);
}
