/*
 * Draws a run's progress as a rounded bar, where setFraction() stores the value, updates the
 * accessible description and asks for a repaint only on a change.
 */
#include "ui/scout/run_progress_bar.h"

#include <QPainter>
#include <algorithm>

#include "kit/veltrum_theme.h"

RunProgressBar::RunProgressBar(QWidget* parent)
    : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(6);
    setAccessibleName(tr("Progress"));
}

void RunProgressBar::setFraction(double fraction)
{
    // Clamped before the comparison, so 1.2 after 1.0 is no change and causes no repaint.
    fraction = std::clamp(fraction, 0.0, 1.0);
    if (fraction == m_fraction)
        return;
    m_fraction = fraction;
    setAccessibleDescription(tr("%1%").arg(qRound(fraction * 100)));
    update();
}

//   ╭──────────────────────────────────╮  6 px, radius 3: the track in `pressed`,
//   │██████████████                    │  the done part in `accent`
//   ╰──────────────────────────────────╯
void RunProgressBar::paintEvent(QPaintEvent*)
{
    const VeltrumPalette& palette = VeltrumTheme::of(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    const QRectF track(0, 0, width(), 6);
    painter.setBrush(palette.pressed);
    painter.drawRoundedRect(track, 3, 3);
    // The done part is at least 6 px wide, twice the radius, to keep its round shape: 0.01 of 200
    // px would be only 2 px. Zero draws nothing.
    if (m_fraction > 0) {
        painter.setBrush(palette.accent);
        painter.drawRoundedRect(QRectF(0, 0, std::max(6.0, track.width() * m_fraction), 6), 3, 3);
    }
}
