#pragma once

#include <functional>

#include <QString>

#include "ui/update/update_palette.h"

class QLabel;
class QBoxLayout;
class QWidget;
class UpdateButton;

// Builds the content of the card and of the blocking screen top to bottom, each piece at
// its gap below the previous one. Rebuilt on every change of the updater: the content is
// a handful of labels and buttons, and the focus is handed back to the button that had it.
class UpdateColumn {
public:
    UpdateColumn(QWidget* owner, QBoxLayout* layout);

    // Removes every piece, remembering which button had the focus.
    void clear();
    // A wrapping text of `size` px and `weight` in `color`, `gap` px below the last piece.
    QLabel* text(const QString& text, int gap, int size, QFont::Weight weight, const QColor& color);
    // The notes in `secondary`, scrolling past `maxHeight`.
    void notes(const QString& text, int gap, int maxHeight, const UpdatePalette& palette);
    // A row of buttons, right-aligned or from the left.
    struct ButtonSpec {
        QString label;
        bool primary = false;
        std::function<void()> action;  // none: disabled
    };
    void buttons(const QList<ButtonSpec>& specs, int gap, bool rightAligned);
    // Gives the focus back to the button that had it before `clear`, if it is there again.
    void restoreFocus();

private:
    void gapBelow(int gap);

    QWidget* m_owner;
    QBoxLayout* m_layout;
    QString m_focused;
    bool m_empty = true;
};
