#pragma once

#include <QWidget>

class VeltrumFormRow;
class VeltrumSelectableText;

// A read-only form row: the label in a 150 px column and the value as text the user can
// select and copy; an empty value reads "-".
class FactRow : public QWidget {
    Q_OBJECT
public:
    static constexpr int labelWidth = 150;

    FactRow(const QString& label, const QString& value, QWidget* parent = nullptr);

    void setValue(const QString& value);
    // What the row shows ("-" for an empty value).
    QString shownValue() const;

private:
    VeltrumFormRow* m_row;
    VeltrumSelectableText* m_value;
};
