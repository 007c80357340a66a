#pragma once

#include <QColor>
#include <QFont>

#include "kit/veltrum_theme.h"

// The update UI's own colours: it shows over any state of the application, before sign-in
// too, so it does not lean on the kit's components.
struct UpdatePalette {
    QColor card;  // card and plain-button background
    QColor backdrop;  // blocking-screen background
    QColor text;  // primary text
    QColor secondary;  // secondary and progress text
    QColor border;  // card and plain-button border
    QColor accent;  // primary button
    QColor danger;  // error and location texts

    static const UpdatePalette& of(VeltrumBrightness brightness);
    // For the process's current brightness.
    static const UpdatePalette& current();
};

// The update UI's text: the system font at `size` px and `weight`.
QFont updateFont(int size = 13, QFont::Weight weight = QFont::Normal);
