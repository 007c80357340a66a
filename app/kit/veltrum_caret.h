#pragma once

#include <QObject>
#include <QRectF>

class QPainter;
class QTimer;
class QWidget;

// The kit's text cursor: 2 px wide, rounded by 2 px, in the accent colour, blinking at the
// platform's rate while its editor has focus. Editors hide Qt's own cursor (see
// veltrumEditStyle) and paint this one after their text.
class VeltrumCaret : public QObject {
    Q_OBJECT
public:
    explicit VeltrumCaret(QWidget* editor);

    // Shows the cursor at once (after typing or moving) and restarts the blink.
    void restart();
    // Paints the cursor whose horizontal centre is `x`, from `top` to `bottom`.
    void paint(QPainter& painter, qreal x, qreal top, qreal bottom) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* m_editor;
    QTimer* m_blink;
    bool m_visible = true;
};

// A style for the kit's editors: no built-in text cursor, and "•" for hidden characters.
class QStyle;
QStyle* veltrumEditStyle();
