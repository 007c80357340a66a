/*
 * A QLineEdit without frame or background, whose caret is painted on top after Qt has drawn the
 * text. Cursor moves and edits restart the caret. The colours are copied into the widget's
 * palette, so new theme colours need another applyPalette call.
 */
#include "kit/veltrum_line_edit.h"

#include "kit/veltrum_caret.h"
#include "kit/veltrum_text.h"
#include "kit/veltrum_theme.h"

#include <QPainter>

VeltrumLineEdit::VeltrumLineEdit(QWidget* parent)
    : QLineEdit(parent)
    , m_caret(new VeltrumCaret(this))
{
    setStyle(veltrumEditStyle());
    setFrame(false);
    setAttribute(Qt::WA_MacShowFocusRect, false);
    setFont(VeltrumText::body(VeltrumTheme::of(this)).font);
    connect(this, &QLineEdit::cursorPositionChanged, m_caret, &VeltrumCaret::restart);
    connect(this, &QLineEdit::textChanged, m_caret, &VeltrumCaret::restart);
    applyPalette(false);
}

void VeltrumLineEdit::applyPalette(bool disabledLook)
{
    const VeltrumPalette& p = VeltrumTheme::of(this);
    QPalette pal = palette();
    const QColor text = disabledLook ? p.tertiaryText : p.text;
    // All groups get the same colours, so losing focus changes none of them; the disabled look
    // comes from the argument alone.
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        pal.setColor(group, QPalette::Text, text);
        pal.setColor(group, QPalette::PlaceholderText, p.tertiaryText);
        pal.setColor(group, QPalette::Base, Qt::transparent);
        pal.setColor(group, QPalette::Window, Qt::transparent);
        pal.setColor(group, QPalette::Highlight, veltrumWithAlpha(p.accent, 0.3));
        pal.setColor(group, QPalette::HighlightedText, text);
    }
    setPalette(pal);
}

void VeltrumLineEdit::paintEvent(QPaintEvent* event)
{
    QLineEdit::paintEvent(event);
    if (!hasFocus() || hasSelectedText())
        return;
    QPainter painter(this);
    // Qt's cursor rectangle is 5 px wider than the cursor on each side.
    const QRect r = cursorRect();
    // QRect's bottom is its last row, so one is added: top 3 and height 16 give 18, passed as 19.
    m_caret->paint(painter, r.left() + 5, r.top(), r.bottom() + 1);
}
