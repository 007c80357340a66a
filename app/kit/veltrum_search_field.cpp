/*
 * Draws a one-line search box around a child line editor and reports what the user types. The
 * editor holds the text, and this widget paints the frame, the magnifier and the clear button and
 * handles clicks outside the editor. Typing and clearing both end in the m_onChanged handler,
 * while setText() changes the text silently. The drawing, the hit test and the editor's place
 * share the constants below, so they have to change together.
 */
#include "kit/veltrum_search_field.h"

#include "kit/veltrum_icon.h"
#include "kit/veltrum_line_edit.h"
#include "kit/veltrum_text.h"
#include "kit/veltrum_theme.h"

#include <QMouseEvent>
#include <QPainter>
#include <cmath>

namespace {
//   ┌ 1 px separator, radius 6 ──────────────────────────────────┐
//   │ 6 [magnifier 13] 6 ┊ text ┊ 6 [clear 14] 5                  │
//   └────────────────────────────────────────────────────────────┘
//   the magnifier has 8 px above and below; the text 4 px.
constexpr int kBorder = 1;
constexpr int kIconLead = 6;
constexpr int kIconSize = 13;
constexpr int kIconPadY = 8;
constexpr int kPadX = 6;
constexpr int kPadY = 4;
constexpr int kClearSize = 14;
constexpr int kClearTrail = 5;
constexpr qreal kRadius = 6;
// Taken off both sides in resizeEvent(), so the editor begins 2 px early and its own inner margin
// brings the text back to kPadX.
constexpr int kLineEditMarginX = 2;

// The taller of text and icon wins: the icon needs 13 + 2 * 8 = 29, so the field is 31 px with its
// borders until the line height passes 21.
int fieldHeight(const QWidget* w)
{
    const qreal text = VeltrumText::body(VeltrumTheme::of(w)).lineHeight + 2 * kPadY;
    const qreal icon = kIconSize + 2 * kIconPadY;
    return int(std::ceil(std::max(text, icon))) + 2 * kBorder;
}
}  // namespace

VeltrumSearchField::VeltrumSearchField(QWidget* parent)
    : QWidget(parent)
    , m_edit(new VeltrumLineEdit(this))
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(fieldHeight(this));
    setFocusProxy(m_edit);
    // Without tracking, moves arrive only while a button is held, and the cursor would not change
    // over the clear button.
    setMouseTracking(true);
    // textEdited fires for the user's edits only, so a screen that calls setText() from its
    // handler does not set off a loop.
    connect(m_edit, &QLineEdit::textEdited, this, [this](const QString& t) {
        if (m_onChanged)
            m_onChanged(t);
    });
    // textChanged also covers setText() and clear(), which can show or hide the clear button under
    // a pointer that is not moving.
    connect(m_edit, &QLineEdit::textChanged, this, [this] {
        setCursor(Qt::IBeamCursor);
        update();
    });
    VeltrumTheme::follow(this, [this] { m_edit->applyPalette(false); });
}

QString VeltrumSearchField::text() const
{
    return m_edit->text();
}

void VeltrumSearchField::setText(const QString& text)
{
    // Setting the same text again would still move the caret to the end and drop the selection.
    if (text != m_edit->text())
        m_edit->setText(text);
}

void VeltrumSearchField::setPlaceholder(const QString& placeholder)
{
    m_edit->setPlaceholderText(placeholder);
    // The placeholder ("Search channels") is all the name the field has.
    m_edit->setAccessibleName(placeholder);
}

void VeltrumSearchField::setOnChanged(std::function<void(QString)> onChanged)
{
    m_onChanged = std::move(onChanged);
}

void VeltrumSearchField::setFieldWidth(std::optional<int> width)
{
    m_width = width;
    if (width) {
        setFixedWidth(*width);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    } else {
        // setFixedWidth() had set both the minimum and the maximum, so both are released before
        // the field can stretch again.
        setMinimumWidth(0);
        setMaximumWidth(QWIDGETSIZE_MAX);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }
}

bool VeltrumSearchField::clearButtonVisible() const
{
    return !m_edit->text().isEmpty();
}

QRect VeltrumSearchField::clearButtonRect() const
{
    // At 220 by 31 px this gives x = 220 - 1 - 5 - 14 = 200 and y = 8.
    return QRect(width() - kBorder - kClearTrail - kClearSize, (height() - kClearSize) / 2, kClearSize, kClearSize);
}

QSize VeltrumSearchField::sizeHint() const
{
    return {m_width.value_or(220), fieldHeight(this)};
}

QSize VeltrumSearchField::minimumSizeHint() const
{
    return {m_width.value_or(80), fieldHeight(this)};
}

void VeltrumSearchField::paintEvent(QPaintEvent*)
{
    const VeltrumPalette& p = VeltrumTheme::of(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(p.separator, kBorder));
    painter.setBrush(p.control);
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), kRadius, kRadius);
    VeltrumIcon::paint(painter, QRectF(kBorder + kIconLead, (height() - kIconSize) / 2.0, kIconSize, kIconSize),
                       VeltrumIconRole::magnifier, kIconSize, p.tertiaryText);
    if (clearButtonVisible()) {
        VeltrumIcon::paint(painter, clearButtonRect(), VeltrumIconRole::circledCross, kClearSize, p.tertiaryText);
    }
}

void VeltrumSearchField::resizeEvent(QResizeEvent*)
{
    // Both sides come to 24 px, which leaves 172 of 220 for the editor. The clear button's room is
    // kept even while it is hidden, so the text does not shift when it appears.
    const int left = kBorder + kIconLead + kIconSize + kPadX - kLineEditMarginX;
    const int right = kBorder + kClearTrail + kClearSize + kPadX - kLineEditMarginX;
    const int inner = int(std::ceil(VeltrumText::body(VeltrumTheme::of(this)).lineHeight)) + 2;
    m_edit->setGeometry(left, (height() - inner) / 2, width() - left - right, inner);
}

void VeltrumSearchField::mousePressEvent(QMouseEvent* event)
{
    if (clearButtonVisible() && clearButtonRect().contains(event->position().toPoint())) {
        clear();
        return;
    }
    m_edit->setFocus(Qt::MouseFocusReason);
}

void VeltrumSearchField::mouseMoveEvent(QMouseEvent* event)
{
    const bool overClear = clearButtonVisible() && clearButtonRect().contains(event->position().toPoint());
    setCursor(overClear ? Qt::ArrowCursor : Qt::IBeamCursor);
}

void VeltrumSearchField::clear()
{
    // QLineEdit::clear() does not emit textEdited, so the handler has to be called by hand.
    m_edit->clear();
    if (m_onChanged)
        m_onChanged(QString());
}
