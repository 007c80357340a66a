/*
 * Shows a message in the colour of a tone over a faint fill and border of the same tone, with room
 * for an action widget beside it. The tone is stored once: the label's colour callback and
 * paintEvent both read it, so changing it needs only repaints.
 */
#include "kit/veltrum_banner.h"

#include "kit/veltrum_label.h"
#include "kit/veltrum_layout.h"
#include "kit/veltrum_theme.h"

#include <QPainter>

//   ┌ tone at 40 %, radius 6 ─────────────────────────┐  background: tone at 12 %
//   │10 message (body, tone colour)        [action] 10│  7 px above and below
//   └─────────────────────────────────────────────────┘
VeltrumBanner::VeltrumBanner(const QString& message, VeltrumTone tone, QWidget* action, QWidget* parent)
    : QWidget(parent)
    , m_message(new VeltrumLabel(message))
    , m_tone(tone)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Minimum);
    m_message->setWordWrap(true);
    // Reads m_tone when called rather than copying it, so the callback is set once and follows
    // later setTone calls.
    m_message->setColor([this](const VeltrumPalette& p) { return p.toneColor(m_tone); });
    using namespace VeltrumLayout;
    Row{
        Margins{11, 8, 11, 8},  // the 1 px border sits inside the padding box
        Spacing{8},
        Grow{m_message},
        Align{action, Qt::AlignVCenter},
    }
        .attachTo(this);
}

void VeltrumBanner::setMessage(const QString& message)
{
    m_message->setText(message);
}

void VeltrumBanner::setTone(VeltrumTone tone)
{
    m_tone = tone;
    m_message->update();
    update();
}

void VeltrumBanner::paintEvent(QPaintEvent*)
{
    const QColor tone = VeltrumTheme::of(this).toneColor(m_tone);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(veltrumWithAlpha(tone, 0.4), 1));
    painter.setBrush(veltrumWithAlpha(tone, 0.12));
    // The half-pixel inset keeps the 1 px stroke, which is centred on its path, inside the widget.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
}
