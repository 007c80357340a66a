#pragma once

#include <QWidget>

// A panel with a 1 px separator line along one of its edges: the left edge of a side
// column, the bottom of a header.
class EdgePanel : public QWidget {
    Q_OBJECT
public:
    explicit EdgePanel(Qt::Edge edge, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Qt::Edge m_edge;
};
