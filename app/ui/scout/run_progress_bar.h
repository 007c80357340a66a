#pragma once

#include <QWidget>

// How far a scout run has come: a 6 px track filled from the left in the accent colour.
class RunProgressBar : public QWidget {
    Q_OBJECT
public:
    explicit RunProgressBar(QWidget* parent = nullptr);

    // From 0 to 1.
    void setFraction(double fraction);
    double fraction() const { return m_fraction; }

    QSize sizeHint() const override { return QSize(200, 6); }
    QSize minimumSizeHint() const override { return QSize(20, 6); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double m_fraction = 0;
};
