/*
 * Draws a ring of fading spokes whose position comes from one shared clock rather than from a
 * counter in each widget. The timer only asks for repaints; paint and animate are static so that
 * other widgets can draw the same spinner with a timer of their own.
 */
#include "kit/veltrum_spinner.h"

#include "kit/veltrum_theme.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QPainter>
#include <QTimer>
#include <cmath>

namespace {
constexpr int kSpokes = 8;
constexpr int kFrameMs = 1000 / kSpokes;

// Each step lasts 1000 / 8 = 125 ms: 300 ms gives step 2, and 1000 ms is back at 0.
int phase()
{
    static QElapsedTimer clock;
    if (!clock.isValid())
        clock.start();
    return int((clock.elapsed() / kFrameMs) % kSpokes);
}
}  // namespace

VeltrumSpinner::VeltrumSpinner(int radius, QWidget* parent)
    : QWidget(parent)
    , m_radius(radius)
    , m_timer(new QTimer(this))
{
    setFixedSize(2 * radius, 2 * radius);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    connect(m_timer, &QTimer::timeout, this, qOverload<>(&QWidget::update));
    animate(m_timer, true);
}

void VeltrumSpinner::setColor(QColor color)
{
    m_color = color;
    update();
}

void VeltrumSpinner::paint(QPainter& painter, QPointF centre, qreal radius, const QColor& color)
{
    //   each spoke runs from 0.5 r to r, 0.2 r thick with round caps; the leading spoke
    //   is opaque and the seven behind it fade towards 30 %.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const int lead = phase();
    for (int i = 0; i < kSpokes; ++i) {
        // Adding kSpokes keeps the remainder from going negative: with lead 2, spoke 3 is (2 - 3 +
        // 8) % 8 = 7 behind, the faintest.
        const int behind = (lead - i + kSpokes) % kSpokes;
        QColor c = color;
        c.setAlphaF(float(color.alphaF() * (1.0 - 0.7 * behind / (kSpokes - 1))));
        QPen pen(c, std::max(1.0, radius * 0.22), Qt::SolidLine, Qt::RoundCap);
        painter.setPen(pen);
        const qreal angle = 2 * M_PI * i / kSpokes - M_PI / 2;
        const QPointF dir(std::cos(angle), std::sin(angle));
        // The outer end stops half a pen short because the round cap adds that much.
        painter.drawLine(centre + dir * radius * 0.5, centre + dir * (radius - pen.widthF() / 2));
    }
    painter.restore();
}

void VeltrumSpinner::animate(QTimer* timer, bool running)
{
    // A running timer is left alone, since a restart would delay its next tick.
    if (running && !timer->isActive()) {
        timer->start(kFrameMs);
    } else if (!running) {
        timer->stop();
    }
}

void VeltrumSpinner::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QColor color = m_color.isValid() ? m_color : VeltrumTheme::of(this).secondaryText;
    paint(painter, QRectF(rect()).center(), m_radius, color);
}
