/*
 * Sets up a QLabel for plain text that can be selected with mouse or keyboard, and styles it from
 * a text role. Theme changes and setRole() both go through refresh(), which sets font and colours
 * anew.
 */
#include "kit/veltrum_selectable_text.h"

#include "kit/veltrum_theme.h"

VeltrumSelectableText::VeltrumSelectableText(const QString& text, VeltrumTextRole role, QWidget* parent)
    : QLabel(text, parent)
    , m_role(role)
{
    // Plain text keeps markup in the string from being interpreted.
    setTextFormat(Qt::PlainText);
    setWordWrap(true);
    setMargin(0);
    setContentsMargins(0, 0, 0, 0);
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    setCursor(Qt::IBeamCursor);
    VeltrumTheme::follow(this, [this] { refresh(); });
}

void VeltrumSelectableText::setRole(VeltrumTextRole role)
{
    m_role = role;
    refresh();
}

void VeltrumSelectableText::refresh()
{
    const VeltrumPalette& p = VeltrumTheme::of(this);
    const VeltrumTextStyle style = veltrumTextStyle(m_role, p);
    setFont(style.font);
    QPalette pal = palette();
    // Both groups get the same colours, so a selection looks the same when the window loses focus.
    for (auto group : {QPalette::Active, QPalette::Inactive}) {
        pal.setColor(group, QPalette::WindowText, style.color);
        pal.setColor(group, QPalette::Text, style.color);
        pal.setColor(group, QPalette::Highlight, veltrumWithAlpha(p.accent, 0.3));
        pal.setColor(group, QPalette::HighlightedText, style.color);
    }
    setPalette(pal);
}
