#pragma once

#include <QChar>
#include <QString>

// The icons the kit and the screens draw, by role. One table in veltrum_icon_role.cpp maps
// each role to its glyph in the bundled icon font.
enum class VeltrumIconRole {
    television,
    calendar,
    checkSeal,
    link,
    compass,
    documentArrow,
    circularArrows,
    documentMagnifier,
    gear,
    padlock,
    padlockOpen,
    warning,
    plus,
    chevronDown,
    chevronUp,
    chevronLeft,
    chevronRight,
    checkmark,
    magnifier,
    circledCross,
    trash,
    upload,
    refresh,
};

// The glyph of `role` in the icon font.
QChar veltrumIconGlyph(VeltrumIconRole role);
// The family name of the bundled icon font, loaded on first use.
QString veltrumIconFontFamily();
