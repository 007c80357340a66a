#pragma once

#include <QWidget>

class VeltrumLabel;

// Where a CSV file is dropped: an upload icon, a headline and a hint in a rounded box
// whose border turns to a 2 px accent line on a tinted ground while files are dragged
// over the screen.
class DropArea : public QWidget {
    Q_OBJECT
public:
    explicit DropArea(QWidget* parent = nullptr);

    void setHeadline(const QString& headline);
    QString headline() const;
    void setHighlighted(bool highlighted);
    bool highlighted() const { return m_highlighted; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    VeltrumLabel* m_headline;
    bool m_highlighted = false;
};
