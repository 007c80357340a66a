#pragma once

#include <QList>
#include <QWidget>

class VeltrumHairlineColumn;
class VeltrumLabel;

// A titled group: the title above a rounded box on the surface colour whose children are
// separated by lines inset 12 px from the left. 16 px of space follow it.
class VeltrumSection : public QWidget {
    Q_OBJECT
public:
    explicit VeltrumSection(const QString& title, QList<QWidget*> children = {}, QWidget* parent = nullptr);

    void setTitle(const QString& title);
    void addChild(QWidget* child);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    VeltrumLabel* m_title;
    QWidget* m_box;
    VeltrumHairlineColumn* m_column;
};
