/*
 * Supplies the fixed light and dark colours and the font that the update widgets paint with.
 */
#include "ui/update/update_palette.h"

#include <QFontDatabase>

const UpdatePalette& UpdatePalette::of(VeltrumBrightness brightness)
{
    // The values follow the field order of the struct. Both sets are built once and live until the
    // process ends, so callers may hold the returned references.
    static const UpdatePalette light{QColor(0xFFFFFFFF), QColor(0xFFF5F5F7), QColor(0xFF1C1C1E), QColor(0xFF6C6C70),
                                     QColor(0xFFD1D1D6), QColor(0xFF0A84FF), QColor(0xFFFF453A)};
    static const UpdatePalette dark{QColor(0xFF2B2B2E), QColor(0xFF1E1E20), QColor(0xFFF2F2F7), QColor(0xFFAEAEB2),
                                    QColor(0xFF48484A), QColor(0xFF0A84FF), QColor(0xFFFF453A)};
    return brightness == VeltrumBrightness::dark ? dark : light;
}

// Looked up per call, so a caller must ask again after a brightness change.
const UpdatePalette& UpdatePalette::current()
{
    return of(VeltrumTheme::instance()->brightness());
}

QFont updateFont(int size, QFont::Weight weight)
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    font.setPixelSize(size);
    font.setWeight(weight);
    return font;
}
