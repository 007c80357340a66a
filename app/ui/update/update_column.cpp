/*
 * Stacks labels, scrolling notes and button rows in a box layout that belongs to another widget,
 * and can empty it again for the next build. A rebuild goes clear, then the pieces from top to
 * bottom, then restoreFocus. Between the first and the last step only the focused button's label
 * is kept, because the buttons themselves are replaced.
 */
#include "ui/update/update_column.h"

#include <QBoxLayout>
#include <QLabel>
#include <QScrollArea>

#include "kit/veltrum_layout.h"
#include "ui/update/update_button.h"

namespace {
// Out of the tree at once, deleted later: a button may be clearing the column from its own
// click.
void discard(QWidget* widget)
{
    widget->hide();
    widget->setParent(nullptr);
    widget->deleteLater();
}
}  // namespace

UpdateColumn::UpdateColumn(QWidget* owner, QBoxLayout* layout)
    : m_owner(owner)
    , m_layout(layout)
{
    m_layout->setSpacing(0);
}

// The focus is read before anything is discarded, since hiding the focused button moves the focus
// away. Deleting a layout item does not delete its widget, so widgets are discarded separately,
// and a button row is emptied before the row itself is deleted.
void UpdateColumn::clear()
{
    if (auto* button = qobject_cast<UpdateButton*>(m_owner->focusWidget()); button && m_owner->isAncestorOf(button))
        m_focused = button->text();
    while (QLayoutItem* item = m_layout->takeAt(0)) {
        if (QWidget* widget = item->widget())
            discard(widget);
        if (QLayout* row = item->layout()) {
            while (QLayoutItem* inner = row->takeAt(0)) {
                if (inner->widget())
                    discard(inner->widget());
                delete inner;
            }
        }
        delete item;
    }
    m_empty = true;
}

// The first piece gets no gap, so it sits directly at the layout's top margin; a gap of 0 still
// marks the column as begun.
void UpdateColumn::gapBelow(int gap)
{
    if (!m_empty && gap > 0)
        m_layout->addSpacing(gap);
    m_empty = false;
}

QLabel* UpdateColumn::text(const QString& text, int gap, int size, QFont::Weight weight, const QColor& color)
{
    gapBelow(gap);
    auto label = new QLabel(text, m_owner);
    label->setWordWrap(true);
    // Plain text, so that characters such as < in a message or in the notes appear as written and
    // are not read as markup.
    label->setTextFormat(Qt::PlainText);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    label->setFont(updateFont(size, weight));
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
    m_layout->addWidget(label);
    // Shown at once: a child made while its parent is on screen starts hidden, and layouts skip
    // hidden widgets, so the height measured right after a rebuild would come out too small.
    label->show();
    return label;
}

void UpdateColumn::notes(const QString& text, int gap, int maxHeight, const UpdatePalette& palette)
{
    gapBelow(gap);
    auto area = new QScrollArea(m_owner);
    area->setFrameShape(QFrame::NoFrame);
    area->setWidgetResizable(true);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->viewport()->setAutoFillBackground(false);
    auto label = new QLabel(text);
    label->setWordWrap(true);
    label->setTextFormat(Qt::PlainText);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    label->setFont(updateFont());
    label->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    QPalette colours = label->palette();
    colours.setColor(QPalette::WindowText, palette.secondary);
    label->setPalette(colours);
    // setWidget switches the label's background filling on, so switching it off has to come
    // afterwards.
    area->setWidget(label);
    // The scroll area paints the notes' background by default; the card's shows through.
    label->setAutoFillBackground(false);
    area->setObjectName(QStringLiteral("updateNotes"));
    // As tall as the notes, up to the limit, then scrolling.
    const QMargins margins = m_layout->contentsMargins();
    // On the 380 px card with its padding of 14 this is 380 - 14 - 14 = 352; notes 200 px high at
    // that width are cut to the card's limit of 110 and scroll. The lower bound of 1 covers an
    // owner narrower than its margins.
    const int width = std::max(1, m_owner->width() - margins.left() - margins.right());
    area->setFixedHeight(std::min(maxHeight, label->heightForWidth(width)));
    m_layout->addWidget(area);
    area->show();
}

void UpdateColumn::buttons(const QList<ButtonSpec>& specs, int gap, bool rightAligned)
{
    gapBelow(gap);
    QBoxLayout* row = VeltrumLayout::Row{VeltrumLayout::Spacing{8}}.layout();
    if (rightAligned)
        row->addStretch();
    for (const ButtonSpec& spec : specs) {
        auto button = new UpdateButton(spec.label, spec.primary, m_owner);
        // An empty std::function converts to false, so the button is disabled and nothing is
        // connected.
        button->setEnabled(bool(spec.action));
        if (spec.action)
            QObject::connect(button, &QAbstractButton::clicked, m_owner, spec.action);
        row->addWidget(button);
        button->show();
    }
    if (!rightAligned)
        row->addStretch();
    m_layout->addLayout(row);
}

// Buttons are matched by label, so the focus is lost if the new content has no enabled button with
// the same text.
void UpdateColumn::restoreFocus()
{
    if (m_focused.isEmpty())
        return;
    for (auto* button : m_owner->findChildren<UpdateButton*>()) {
        if (button->text() == m_focused && button->isEnabled()) {
            button->setFocus();
            break;
        }
    }
    // Forgotten even without a match, so that a later rebuild does not move the focus to a button
    // left long ago.
    m_focused.clear();
}
