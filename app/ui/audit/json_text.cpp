/*
 * Displays JSON in a read-only text view that may break lines after commas. setJson() keeps the
 * given text in m_json and shows a copy with invisible marks added; copying a selection takes the
 * marks out again. Colours and font are set in one place, refreshColours(), which the theme calls
 * through the follower registered in the constructor.
 */
#include "ui/audit/json_text.h"

#include <QMimeData>
#include <QTextCursor>

#include "kit/veltrum_label.h"
#include "kit/veltrum_text.h"
#include "kit/veltrum_theme.h"

namespace {
// A zero-width space: invisible, and a place where a line may break.
constexpr QChar breakMark(0x200B);

QString withoutMarks(QString text)
{
    // A selection separates lines with the paragraph separator; a copy gives newlines.
    return text.remove(breakMark).replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
}
}  // namespace

JsonText::JsonText(QWidget* parent)
    : QPlainTextEdit(parent)
{
    setReadOnly(true);
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    setFrameShape(QFrame::NoFrame);
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    viewport()->setAutoFillBackground(false);
    viewport()->setCursor(Qt::IBeamCursor);
    document()->setDocumentMargin(0);
    VeltrumTheme::follow(this, [this] { refreshColours(); });
}

void JsonText::setJson(const QString& json)
{
    m_json = json;
    QString shown = json;
    // For {"a":1,"b":2} one mark goes in, after the comma before "b". Commas inside string values
    // get one too, which is harmless as m_json is left alone.
    shown.replace(QLatin1Char(','), QStringLiteral(",") + breakMark);
    setPlainText(shown);
}

// Qt calls this for copying and dragging, and the caller takes ownership of the result.
QMimeData* JsonText::createMimeDataFromSelection() const
{
    auto data = new QMimeData;
    data->setText(withoutMarks(textCursor().selectedText()));
    return data;
}

void JsonText::refreshColours()
{
    const VeltrumPalette& p = VeltrumTheme::of(this);
    setFont(VeltrumText::fixedFont(11));
    QPalette pal = palette();
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        pal.setColor(group, QPalette::Base, Qt::transparent);
        pal.setColor(group, QPalette::Text, veltrumTextStyle(VeltrumTextRole::body, p).color);
        // The highlight is translucent, so selected text keeps the normal text colour.
        pal.setColor(group, QPalette::Highlight, veltrumWithAlpha(p.accent, 0.3));
        pal.setColor(group, QPalette::HighlightedText, veltrumTextStyle(VeltrumTextRole::body, p).color);
    }
    setPalette(pal);
}
