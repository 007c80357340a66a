#pragma once

#include <QList>
#include <QScrollArea>

class VeltrumHairlineColumn;

// A scrolling column of children with a full-width line between neighbours.
class VeltrumList : public QScrollArea {
    Q_OBJECT
public:
    explicit VeltrumList(QList<QWidget*> children = {}, QWidget* parent = nullptr);

    // Replaces the children; the previous ones are deleted.
    void setChildren(QList<QWidget*> children);
    QList<QWidget*> rows() const;

private:
    VeltrumHairlineColumn* m_column;
};
