/*
 * Holds the light and dark colour sets and maps tones to colours. Each set is built once, on first
 * use, and handed out by const reference, so callers can keep the reference. A new field in the
 * palette needs a value in both builders.
 */
#include "kit/veltrum_palette.h"

namespace {

// Reads 0xAARRGGBB with its alpha, which QColor's plain QRgb constructor would drop. 0x1F000000 is
// black at 31/255, about 12 %.
QColor argb(QRgb value)
{
    return QColor::fromRgba(value);
}

VeltrumPalette makeLight()
{
    VeltrumPalette p;
    p.dark = false;
    p.bar = argb(0xFFECECEC);
    p.sidebar = argb(0xFFE3E3E5);
    p.background = argb(0xFFFFFFFF);
    p.surface = argb(0xFFF6F6F7);
    p.control = argb(0xFFFFFFFF);
    // Translucent, so one value works over bar, surface and background alike; the dark set uses
    // white in its place.
    p.separator = argb(0x1F000000);
    p.text = argb(0xFF1D1D1F);
    p.secondaryText = argb(0x99000000);
    p.tertiaryText = argb(0x4D000000);
    p.accent = argb(0xFF0A60FF);
    p.onAccent = argb(0xFFFFFFFF);
    p.hover = argb(0x0F000000);
    p.selection = argb(0x290A60FF);
    p.pressed = argb(0x1F000000);
    p.danger = argb(0xFFD70015);
    p.success = argb(0xFF248A3D);
    p.warning = argb(0xFFB25000);
    return p;
}

VeltrumPalette makeDark()
{
    VeltrumPalette p;
    p.dark = true;
    p.bar = argb(0xFF2A2A2C);
    p.sidebar = argb(0xFF323235);
    p.background = argb(0xFF1E1E1E);
    p.surface = argb(0xFF2C2C2E);
    p.control = argb(0xFF3A3A3C);
    p.separator = argb(0x26FFFFFF);
    p.text = argb(0xFFF5F5F7);
    p.secondaryText = argb(0x99FFFFFF);
    p.tertiaryText = argb(0x4DFFFFFF);
    p.accent = argb(0xFF0A84FF);
    p.onAccent = argb(0xFFFFFFFF);
    p.hover = argb(0x14FFFFFF);
    p.selection = argb(0x4D0A84FF);
    p.pressed = argb(0x26FFFFFF);
    p.danger = argb(0xFFFF453A);
    p.success = argb(0xFF32D74B);
    p.warning = argb(0xFFFF9F0A);
    return p;
}

}  // namespace

const VeltrumPalette& VeltrumPalette::light()
{
    static const VeltrumPalette palette = makeLight();
    return palette;
}

const VeltrumPalette& VeltrumPalette::darkPalette()
{
    static const VeltrumPalette palette = makeDark();
    return palette;
}

QColor VeltrumPalette::toneColor(VeltrumTone tone) const
{
    switch (tone) {
    case VeltrumTone::neutral:
        return secondaryText;
    case VeltrumTone::accent:
        return accent;
    case VeltrumTone::success:
        return success;
    case VeltrumTone::warning:
        return warning;
    case VeltrumTone::danger:
        return danger;
    }
    // Reached only by a value outside the enum. With no default case, the compiler can warn when a
    // new tone is not handled.
    return secondaryText;
}

QColor veltrumWithAlpha(QColor colour, qreal alpha)
{
    // Replaces the alpha rather than multiplying it: a colour at 0.6 passed with 0.5 comes back at
    // 0.5. The caller's colour is untouched, as this is a copy.
    colour.setAlphaF(float(alpha));
    return colour;
}
