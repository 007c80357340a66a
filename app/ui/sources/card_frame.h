#pragma once

#include <QWidget>

class QVBoxLayout;

// A rounded box on the surface colour with a 1 px border, holding a column of children:
// the frame of source and proposal cards, and of the probed-channels table.
class CardFrame : public QWidget {
    Q_OBJECT
public:
    explicit CardFrame(int padding = 12, int radius = 8, QWidget* parent = nullptr);

    QVBoxLayout* column() const { return m_column; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QVBoxLayout* m_column;
    int m_radius;
};
