#pragma once

#include <QList>
#include <QWidget>

class FlowLayout;

// The strip of filters above a list: segmented filters, search fields, toggles and counts
// laid out left to right, wrapping onto further lines when the pane is narrow, with a
// hairline along the bottom.
class FilterBar : public QWidget {
    Q_OBJECT
public:
    explicit FilterBar(QList<QWidget*> children = {}, QWidget* parent = nullptr);

    void addChild(QWidget* child);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    FlowLayout* m_flow;
};
