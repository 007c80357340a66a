#pragma once

#include <QColor>
#include <QWidget>

// A small label in a pill, tinted with its own colour: the timeline's layer legend.
class ColorTag : public QWidget {
    Q_OBJECT
public:
    ColorTag(const QString& text, QColor colour, QWidget* parent = nullptr);

    QString text() const { return m_text; }
    QColor colour() const { return m_colour; }
    void setColour(QColor colour);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QFont font() const;

    QString m_text;
    QColor m_colour;
};
