/*
 * Turns icon roles into characters of the Material Icons font and loads that font from the
 * application's resources. A caller needs both functions: the glyph is a private-use code point,
 * which shows the icon only when drawn in the family that veltrumIconFontFamily names.
 */
#include "kit/veltrum_icon_role.h"

#include <QFontDatabase>

// The switch has no default, so a compiler that warns about unhandled enumerators can point out a
// new role without a glyph.
QChar veltrumIconGlyph(VeltrumIconRole role)
{
    // Code points of the Material Icons font (its names in the comments).
    switch (role) {
    case VeltrumIconRole::television:
        return QChar(0xe333);  // tv
    case VeltrumIconRole::calendar:
        return QChar(0xe935);  // calendar_today
    case VeltrumIconRole::checkSeal:
        return QChar(0xef76);  // verified
    case VeltrumIconRole::link:
        return QChar(0xe157);  // link
    case VeltrumIconRole::compass:
        return QChar(0xe87a);  // explore
    case VeltrumIconRole::documentArrow:
        return QChar(0xe9fc);  // upload_file
    case VeltrumIconRole::circularArrows:
        return QChar(0xe627);  // sync
    case VeltrumIconRole::documentMagnifier:
        return QChar(0xe880);  // find_in_page
    case VeltrumIconRole::gear:
        return QChar(0xe8b8);  // settings
    case VeltrumIconRole::padlock:
        return QChar(0xe897);  // lock
    case VeltrumIconRole::padlockOpen:
        return QChar(0xe898);  // lock_open
    case VeltrumIconRole::warning:
        return QChar(0xe002);  // warning
    case VeltrumIconRole::plus:
        return QChar(0xe145);  // add
    case VeltrumIconRole::chevronDown:
        return QChar(0xe5cf);  // expand_more
    case VeltrumIconRole::chevronUp:
        return QChar(0xe5ce);  // expand_less
    case VeltrumIconRole::chevronLeft:
        return QChar(0xe5cb);  // chevron_left
    case VeltrumIconRole::chevronRight:
        return QChar(0xe5cc);  // chevron_right
    case VeltrumIconRole::checkmark:
        return QChar(0xe5ca);  // check
    case VeltrumIconRole::magnifier:
        return QChar(0xe8b6);  // search
    case VeltrumIconRole::circledCross:
        return QChar(0xe5c9);  // cancel
    case VeltrumIconRole::trash:
        return QChar(0xe872);  // delete
    case VeltrumIconRole::upload:
        return QChar(0xe2c6);  // file_upload
    case VeltrumIconRole::refresh:
        return QChar(0xe5d5);  // refresh
    }
    // Reached only with a value outside the enumerators; it draws the same glyph as the warning
    // role.
    return QChar(0xe002);
}

QString veltrumIconFontFamily()
{
    // Runs once, on the first call, which must come after the application object exists because
    // the font database needs it.
    static const QString family = [] {
        const int id = QFontDatabase::addApplicationFont(QStringLiteral(":/veltrum/icons/MaterialIcons-Regular.ttf"));
        const QStringList families = QFontDatabase::applicationFontFamilies(id);
        // When loading fails the list is empty, and the fallback name finds the font only if the
        // system has it installed.
        return families.isEmpty() ? QStringLiteral("Material Icons") : families.first();
    }();
    return family;
}
