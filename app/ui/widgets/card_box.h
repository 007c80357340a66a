#pragma once

#include <QWidget>

// A rounded box on the surface colour with a 1 px separator border: one item of a list
// of cards (a pattern's rules and exceptions, import batches). Lay the card's content out
// in it as in any widget; 12 px of padding suit it.
class CardBox : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent* event) override;
};
