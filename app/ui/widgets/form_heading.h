#pragma once

#include <QWidget>

class VeltrumLabel;

// A heading between groups of form rows: the headline style, 16 px above and 4 px below.
class FormHeading : public QWidget {
    Q_OBJECT
public:
    explicit FormHeading(const QString& text, QWidget* parent = nullptr);

    void setText(const QString& text);
    QString text() const;

private:
    VeltrumLabel* m_label;
};
