#pragma once

#include <QLineEdit>

class VeltrumCaret;

// The one-line editor inside the kit's text and search fields: frameless, transparent,
// coloured from the palette, with the kit's cursor.
class VeltrumLineEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit VeltrumLineEdit(QWidget* parent = nullptr);

    // Recolours from the current palette; `disabledLook` uses the tertiary text colour.
    void applyPalette(bool disabledLook);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    VeltrumCaret* m_caret;
};
