#pragma once

#include <QList>
#include <QWidget>

class QBoxLayout;

// Children one under another with a 1 px separator line between neighbours (none before
// the first or after the last), starting `inset` px from the left edge.
class VeltrumHairlineColumn : public QWidget {
    Q_OBJECT
public:
    explicit VeltrumHairlineColumn(int inset = 0, QWidget* parent = nullptr);

    void addChild(QWidget* child);
    // Removes and deletes every child.
    void clear();
    QList<QWidget*> children() const { return m_children; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QBoxLayout* m_layout;
    QList<QWidget*> m_children;
    int m_inset;
};
