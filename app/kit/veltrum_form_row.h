#pragma once

#include <QWidget>

class VeltrumLabel;

// A labelled form line: the label right-aligned in a fixed-width column, the field filling
// the rest, and an optional help text under the field.
class VeltrumFormRow : public QWidget {
    Q_OBJECT
public:
    VeltrumFormRow(const QString& label, QWidget* child, int labelWidth, QWidget* parent = nullptr);

    void setLabel(const QString& label);
    void setHelp(const QString& help);
    QWidget* child() const { return m_child; }

private:
    VeltrumLabel* m_label;
    VeltrumLabel* m_help;
    QWidget* m_child;
};
