#pragma once

#include <QWidget>

class VeltrumSplitDivider;

// A screen's split between its main area and a side panel at the right. The side panel
// keeps its dragged width between `minSideWidth` and W − 280 (at most 1200), re-clamped at
// every layout; dragging the divider left widens it.
class VeltrumSplitPane : public QWidget {
    Q_OBJECT
public:
    VeltrumSplitPane(QWidget* main, QWidget* side, int sideWidth, int minSideWidth = 320, QWidget* parent = nullptr);

    int storedWidth() const { return m_width; }
    int shownSideWidth(int available) const;
    VeltrumSplitDivider* divider() const { return m_divider; }
    QWidget* side() const { return m_side; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    int maxWidth(int available) const;
    void relayout();

    QWidget* m_main;
    QWidget* m_side;
    VeltrumSplitDivider* m_divider;
    int m_width;
    int m_min;
    int m_dragStart = 0;
};
