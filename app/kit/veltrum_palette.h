#pragma once

#include "kit/veltrum_tone.h"

#include <QColor>

// The colours of one brightness. Components never name a literal for these roles; they
// take the palette of the current brightness from VeltrumTheme and pick a field.
struct VeltrumPalette {
    bool dark = false;
    QColor bar;  // nav bar, sheet panel, table header
    QColor sidebar;  // sidebar background
    QColor background;  // screen background
    QColor surface;  // grouped boxes; a disabled text field
    QColor control;  // buttons, selects, search and enabled text fields
    QColor separator;  // hairlines and 1 px borders
    QColor text;  // primary text
    QColor secondaryText;  // captions, form labels, column titles, the neutral tone
    QColor tertiaryText;  // placeholders, disabled text
    QColor accent;  // primary button, focus ring, selected rows, switch track, caret
    QColor onAccent;  // text and icons on an accent background
    QColor hover;  // overlay under the mouse
    QColor selection;  // selected list row; selected table row with focus
    QColor pressed;  // pressed button; selected table row without focus; segment track
    QColor danger;
    QColor success;
    QColor warning;

    static const VeltrumPalette& light();
    static const VeltrumPalette& darkPalette();

    // The one mapping from a tone to its colour.
    QColor toneColor(VeltrumTone tone) const;
};

// `colour` with its alpha replaced by `alpha` (0…1): the tinted backgrounds and borders of
// badges and banners.
QColor veltrumWithAlpha(QColor colour, qreal alpha);
