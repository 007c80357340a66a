#pragma once

#include <QWidget>
#include <functional>
#include <optional>

// The 7 px strip between the two sides of a split, with a centred 1 px line. It reports
// horizontal drags as the distance from where the drag started.
class VeltrumSplitDivider : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWidth = 7;

    // `onDragStart` runs at the press; `onDrag(dx)` on every move with the total distance.
    VeltrumSplitDivider(std::function<void()> onDragStart, std::function<void(int)> onDrag, QWidget* parent);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    std::function<void()> m_onDragStart;
    std::function<void(int)> m_onDrag;
    std::optional<qreal> m_startX;
};
