#pragma once

#include <QColor>
#include <QWidget>

class QPainter;
class QTimer;

// The activity indicator: eight spokes whose brightness turns once a second.
class VeltrumSpinner : public QWidget {
    Q_OBJECT
public:
    explicit VeltrumSpinner(int radius, QWidget* parent = nullptr);
    void setColor(QColor color);

    // Draws the spinner centred on `centre` at the phase of the monotonic clock, so every
    // spinner on screen turns in step.
    static void paint(QPainter& painter, QPointF centre, qreal radius, const QColor& color);
    // Starts (or stops) `timer` ticking at the spinner's frame rate; the owner repaints on it.
    static void animate(QTimer* timer, bool running);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int m_radius;
    QColor m_color;
    QTimer* m_timer;
};
