/*
 * Draws a bordered text box around one child editor, either one-line or multi-line, and keeps the
 * box as high as the lines it shows. rebuildEditor creates the child and swaps it when the
 * obscured state or the line limit calls for the other kind, carrying over text, focus and the
 * stored settings. fitLines then sets the height and the child's geometry, and runs again after
 * text, limits or width change. User edits leave through m_onChanged, while text set by the
 * program stays silent in both kinds.
 */
#include "kit/veltrum_text_field.h"

#include "kit/veltrum_caret.h"
#include "kit/veltrum_line_edit.h"
#include "kit/veltrum_text.h"
#include "kit/veltrum_theme.h"

#include <QAbstractTextDocumentLayout>
#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextLayout>
#include <cmath>

namespace {
//   ┌ 1 px separator, radius 6 ─────────┐
//   │ 8 ┊ text ┊ 8                       │  5 px above and below the text
//   └────────────────────────────────────┘
constexpr int kBorder = 1;
constexpr int kPadX = 8;
constexpr int kPadY = 5;
constexpr qreal kRadius = 6;
// QLineEdit keeps 2 px left/right and 1 px above/below its text; the layout gives that back.
constexpr int kLineEditMarginX = 2;
constexpr int kLineEditMarginY = 1;

// The multi-line editor: frameless, transparent, with the kit's cursor.
class MultiLineEdit : public QPlainTextEdit {
public:
    explicit MultiLineEdit(QWidget* parent)
        : QPlainTextEdit(parent)
        , m_caret(new VeltrumCaret(this))
    {
        setFrameShape(QFrame::NoFrame);
        // Width 0 hides the built-in cursor, leaving the one painted by m_caret.
        setCursorWidth(0);
        // fitLines counts only line heights, so a document margin would make the text taller than
        // the space it gets.
        document()->setDocumentMargin(0);
        viewport()->setAutoFillBackground(false);
        setAutoFillBackground(false);
        m_caret->setParent(this);
        viewport()->installEventFilter(m_caret);
        // Both signals are needed: deleting forward changes the text and can leave the cursor
        // position as it was.
        connect(this, &QPlainTextEdit::cursorPositionChanged, m_caret, &VeltrumCaret::restart);
        connect(this, &QPlainTextEdit::textChanged, m_caret, &VeltrumCaret::restart);
    }

protected:
    void paintEvent(QPaintEvent* event) override
    {
        QPlainTextEdit::paintEvent(event);
        if (!hasFocus() || textCursor().hasSelection())
            return;
        // The text is painted on the viewport, so the caret goes there too, after the base class
        // so that it lies on top.
        QPainter painter(viewport());
        const QRect r = cursorRect();
        // QRect::bottom() is the last row inside, hence the 1 added: top 0 and height 16 give
        // bottom 15 and an end of 16.
        m_caret->paint(painter, r.left() + 1, r.top(), r.bottom() + 1);
    }
    void focusInEvent(QFocusEvent* event) override
    {
        QPlainTextEdit::focusInEvent(event);
        m_caret->restart();
    }

private:
    VeltrumCaret* m_caret;
};

void colour(QWidget* editor, const VeltrumPalette& p, bool enabled)
{
    QPalette pal = editor->palette();
    const QColor text = enabled ? p.text : p.tertiaryText;
    // All three groups are set, so an inactive window or a disabled editor does not fall back to
    // other colours. Disabling shows only through the text colour chosen above.
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        pal.setColor(group, QPalette::Text, text);
        pal.setColor(group, QPalette::PlaceholderText, p.tertiaryText);
        // A transparent background lets the rounded box painted by the field show through.
        pal.setColor(group, QPalette::Base, Qt::transparent);
        pal.setColor(group, QPalette::Window, Qt::transparent);
        pal.setColor(group, QPalette::Highlight, veltrumWithAlpha(p.accent, 0.3));
        pal.setColor(group, QPalette::HighlightedText, text);
    }
    editor->setPalette(pal);
}
}  // namespace

VeltrumTextField::VeltrumTextField(QWidget* parent)
    : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    rebuildEditor();
    // follow also runs the refresh at once. The editors hold copies of the colours in their
    // QPalette, so a repaint alone would keep the old ones.
    VeltrumTheme::follow(this, [this] { refreshColours(); });
}

QWidget* VeltrumTextField::editor() const
{
    if (m_line)
        return m_line;
    return m_multi;
}

int VeltrumTextField::effectiveMaxLines() const
{
    // A limit of zero or less counts as one line.
    return m_obscure ? 1 : std::max(1, m_maxLines);
}

QString VeltrumTextField::text() const
{
    return m_line ? m_line->text() : m_multi->toPlainText();
}

void VeltrumTextField::setText(const QString& text)
{
    // Setting equal text again would reset the cursor and the undo history, so it is skipped.
    if (text == this->text())
        return;
    // QPlainTextEdit emits textChanged for program changes too; the flag keeps those from
    // m_onChanged. The one-line editor does without it because it listens to textEdited.
    m_settingText = true;
    if (m_line) {
        m_line->setText(text);
    } else {
        m_multi->setPlainText(text);
    }
    m_settingText = false;
    fitLines();
}

void VeltrumTextField::setPlaceholder(const QString& placeholder)
{
    m_placeholder = placeholder;
    if (m_line)
        m_line->setPlaceholderText(placeholder);
    if (m_multi)
        m_multi->setPlaceholderText(placeholder);
    if (editor())
        editor()->setAccessibleName(m_fieldName.isEmpty() ? m_placeholder : m_fieldName);
}

void VeltrumTextField::setFieldName(const QString& name)
{
    m_fieldName = name;
    if (editor())
        editor()->setAccessibleName(m_fieldName.isEmpty() ? m_placeholder : m_fieldName);
}

void VeltrumTextField::setObscure(bool obscure)
{
    m_obscure = obscure;
    rebuildEditor();
}

// Going from 3 to 5 lines keeps the editor and only refits it; going from 1 to 3 replaces it,
// unless the field is obscured.
void VeltrumTextField::setMaxLines(int maxLines)
{
    m_maxLines = maxLines;
    rebuildEditor();
}

void VeltrumTextField::setMinLines(int minLines)
{
    // A minimum above the maximum is stored as given and capped in shownLines.
    m_minLines = std::max(1, minLines);
    fitLines();
}

void VeltrumTextField::setTextAlign(Qt::Alignment align)
{
    m_align = align;
    if (m_line)
        m_line->setAlignment(align | Qt::AlignVCenter);
    if (m_multi) {
        // The option is a copy, so it has to be handed back to the document to take effect.
        QTextOption option = m_multi->document()->defaultTextOption();
        option.setAlignment(align);
        m_multi->document()->setDefaultTextOption(option);
    }
}

void VeltrumTextField::setAutofocus(bool autofocus)
{
    m_autofocus = autofocus;
}

void VeltrumTextField::setOnChanged(std::function<void(QString)> onChanged)
{
    m_onChanged = std::move(onChanged);
}

void VeltrumTextField::setOnSubmitted(std::function<void(QString)> onSubmitted)
{
    m_onSubmitted = std::move(onSubmitted);
}

void VeltrumTextField::rebuildEditor()
{
    const bool wantMulti = isMultiLine();
    if ((wantMulti && m_multi) || (!wantMulti && m_line)) {
        if (m_line)
            m_line->setEchoMode(m_obscure ? QLineEdit::Password : QLineEdit::Normal);
        fitLines();
        return;
    }
    // Text and focus must be read before the old editor is deleted. The null checks cover the
    // first call, from the constructor, when there is no editor yet.
    const QString current = editor() ? text() : QString();
    const bool hadFocus = editor() && editor()->hasFocus();
    delete m_line;
    delete m_multi;
    m_line = nullptr;
    m_multi = nullptr;
    if (wantMulti) {
        m_multi = new MultiLineEdit(this);
        m_multi->setStyle(veltrumEditStyle());
        m_multi->setFont(VeltrumText::body(VeltrumTheme::of(this)).font);
        // Filled before textChanged is connected, so text carried over is not reported as an edit.
        m_multi->setPlainText(current);
        m_multi->setPlaceholderText(m_placeholder);
        // Tab moves to the next widget instead of inserting a tab character.
        m_multi->setTabChangesFocus(true);
        connect(m_multi, &QPlainTextEdit::textChanged, this, [this] {
            // Refits after program changes as well; only the report below is limited to edits.
            fitLines();
            if (!m_settingText && m_onChanged)
                m_onChanged(m_multi->toPlainText());
        });
    } else {
        m_line = new VeltrumLineEdit(this);
        m_line->setText(current);
        m_line->setPlaceholderText(m_placeholder);
        m_line->setEchoMode(m_obscure ? QLineEdit::Password : QLineEdit::Normal);
        connect(m_line, &QLineEdit::textEdited, this, [this](const QString& t) {
            if (m_onChanged)
                m_onChanged(t);
        });
        connect(m_line, &QLineEdit::returnPressed, this, [this] {
            if (m_onSubmitted)
                m_onSubmitted(m_line->text());
        });
    }
    // The proxy must point to the new editor, so that focusing the field focuses the text.
    setFocusProxy(editor());
    editor()->setAccessibleName(m_fieldName.isEmpty() ? m_placeholder : m_fieldName);
    setTextAlign(m_align);
    refreshColours();
    fitLines();
    // A child added to a parent that is already visible stays hidden until shown.
    editor()->show();
    if (hadFocus)
        editor()->setFocus();
}

void VeltrumTextField::refreshColours()
{
    const VeltrumPalette& p = VeltrumTheme::of(this);
    if (m_line)
        m_line->applyPalette(!isEnabled());
    if (m_multi)
        colour(m_multi, p, isEnabled());
    update();
}

// Counts lines after wrapping, so one long paragraph can count as several; a block not laid out
// yet counts as one. With a minimum of 2 and a maximum of 4, empty text shows 2 lines and seven
// lines show 4.
int VeltrumTextField::shownLines() const
{
    if (!m_multi)
        return 1;
    int lines = 0;
    const QTextDocument* doc = m_multi->document();
    for (QTextBlock block = doc->begin(); block.isValid(); block = block.next()) {
        lines += block.layout() && block.layout()->lineCount() > 0 ? block.layout()->lineCount() : 1;
    }
    // std::clamp needs its lower bound no higher than the upper one, hence the inner min: minimum
    // 5 with maximum 3 shows 3.
    return std::clamp(lines, std::min(m_minLines, effectiveMaxLines()), effectiveMaxLines());
}

// For one line the body style's 16.25 px rounds up to 17, and 2 * (5 + 1) makes the field 29 px
// high. Setting the height can cause a resize that calls this again; that ends because the height
// is then unchanged.
void VeltrumTextField::fitLines()
{
    const QFontMetricsF metrics(VeltrumText::body(VeltrumTheme::of(this)).font);
    const int inner = m_multi ? int(std::ceil(shownLines() * metrics.lineSpacing()))
                              : int(std::ceil(VeltrumText::body(VeltrumTheme::of(this)).lineHeight));
    const int height = inner + 2 * (kPadY + kBorder);
    setFixedHeight(height);
    if (m_line) {
        // At a width of 200 the editor starts at 7 and is 186 wide; its own 2 px margins put the
        // text at 9 to 191, the same inset as the multi-line editor.
        m_line->setGeometry(kBorder + kPadX - kLineEditMarginX, kBorder + kPadY - kLineEditMarginY,
                            width() - 2 * (kBorder + kPadX - kLineEditMarginX), inner + 2 * kLineEditMarginY);
    } else if (m_multi) {
        m_multi->setGeometry(kBorder + kPadX, kBorder + kPadY, width() - 2 * (kBorder + kPadX), inner);
    }
    updateGeometry();
}

QSize VeltrumTextField::sizeHint() const
{
    return {200, height()};
}

QSize VeltrumTextField::minimumSizeHint() const
{
    return {40, height()};
}

void VeltrumTextField::paintEvent(QPaintEvent*)
{
    const VeltrumPalette& p = VeltrumTheme::of(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(p.separator, kBorder));
    painter.setBrush(isEnabled() ? p.control : p.surface);
    // The half-pixel inset keeps the 1 px pen, which is centred on the path, inside the widget.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), kRadius, kRadius);
}

void VeltrumTextField::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::EnabledChange)
        refreshColours();
    QWidget::changeEvent(event);
}

void VeltrumTextField::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (m_autofocus) {
        // Cleared on first use, so hiding and showing the field again does not take the focus
        // back.
        m_autofocus = false;
        editor()->setFocus();
    }
}

void VeltrumTextField::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // A new width moves the editor's right edge and can rewrap the text into a different number of
    // lines.
    fitLines();
}
