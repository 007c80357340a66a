#pragma once

#include "kit/veltrum_tone.h"

#include <QWidget>

class QPainter;
struct VeltrumPalette;

// A small pill of caption text tinted by a tone.
class VeltrumBadge : public QWidget {
    Q_OBJECT
public:
    explicit VeltrumBadge(const QString& text, VeltrumTone tone = VeltrumTone::neutral, QWidget* parent = nullptr);

    void setText(const QString& text);
    void setTone(VeltrumTone tone);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

    // The pill's size for `text`, and its drawing at `topLeft` (table cells use these).
    static QSizeF measure(const QString& text, const VeltrumPalette& palette);
    static void paint(QPainter& painter, QPointF topLeft, const QString& text, VeltrumTone tone,
                      const VeltrumPalette& palette);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_text;
    VeltrumTone m_tone;
};
