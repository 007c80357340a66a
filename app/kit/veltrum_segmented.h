#pragma once

#include <QList>
#include <QString>
#include <QVariant>
#include <QWidget>
#include <functional>
#include <utility>

// A sliding segmented control: a track with a thumb under the chosen segment. The screen
// owns the value; a pick reports the segment's key and the screen sets the new value.
// Without a handler it is half transparent and ignores the pointer. Tab reaches it, the
// arrow keys (and Home, End) pick the neighbouring segment.
class VeltrumSegmented : public QWidget {
    Q_OBJECT
public:
    using Segments = QList<std::pair<QVariant, QString>>;  // key → label, in display order

    explicit VeltrumSegmented(QWidget* parent = nullptr);

    void setSegments(Segments segments);
    void setValue(QVariant value);
    QVariant value() const { return m_value; }
    void setOnChanged(std::function<void(QVariant)> onChanged);
    const Segments& segments() const { return m_segments; }
    // Reports the key of segment `index`, as a click on it does; nothing without a handler.
    void pick(int index);

    // The index of the segment that shows the thumb, or -1 when the value is not a key.
    int selectedIndex() const;
    QRect segmentRect(int index) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void refreshEnabled();
    qreal segmentWidth() const;

    Segments m_segments;
    QVariant m_value;
    std::function<void(QVariant)> m_onChanged;
    int m_pressed = -1;
};
