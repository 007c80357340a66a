/*
 * Builds the card for one source: badges, a caption, optional details and the action buttons. All
 * of it is laid out once in the constructor from the stored record, so a changed record needs a
 * new card. approvedFor() decides both the wording of an approval button and whether
 * actionButton() gives it a handler. Buttons with a handler are gathered in m_actions, which is
 * the list setRunning() works on.
 */
#include "ui/sources/source_card.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "kit/veltrum_badge.h"
#include "kit/veltrum_button.h"
#include "kit/veltrum_label.h"
#include "kit/veltrum_selectable_text.h"
#include "ui/sources/source_text.h"
#include "ui/widgets/flow_layout.h"
#include "util/labels.h"
#include "util/std_string.h"

namespace sources {

namespace {
VeltrumLabel* captionLine(const QString& text)
{
    auto label = new VeltrumLabel(text, VeltrumTextRole::caption);
    label->setWordWrap(true);
    return label;
}
}  // namespace

//   ┌─ 12 ───────────────────────────────────────────────┐
//   │ site / feed id  [Primary] [State] [Use] [Verified] │
//   │ kind  |  variant asia  |  Asia/Manila  |  …         │
//   │ url, terms, verified note, notes, approved by       │
//   │ [Make primary] [Approve for pilot] [… production]   │
//   └─────────────────────────────────────────────────────┘
SourceCard::SourceCard(epg::Source source, bool canChange, std::function<void(Action)> onAction, QWidget* parent)
    : CardFrame(12, 8, parent)
    , m_source(std::move(source))
    , m_canChange(canChange)
    , m_onAction(std::move(onAction))
{
    // The record's id becomes the object name, so a card can be found by it among the pane's
    // children.
    setObjectName(qstr(m_source.id()));
    QVBoxLayout* column = this->column();

    auto headRow = new QWidget;
    auto head = new FlowLayout(8, 4, headRow);
    head->setContentsMargins(0, 0, 0, 0);
    auto title = new VeltrumLabel(sourceTitle(m_source), VeltrumTextRole::headline);
    title->setObjectName(QStringLiteral("title"));
    head->addWidget(title);
    if (m_source.primary())
        head->addWidget(new VeltrumBadge(tr("Primary"), VeltrumTone::accent));
    head->addWidget(
        new VeltrumBadge(labels::sourceStateLabel(m_source.state()), labels::sourceStateTone(m_source.state())));
    // An unspecified use says nothing about the source, so it gets no badge, while the state badge
    // is always there.
    if (m_source.use() != epg::SOURCE_USE_UNSPECIFIED)
        head->addWidget(
            new VeltrumBadge(labels::sourceUseLabel(m_source.use()), labels::sourceUseTone(m_source.use())));
    if (m_source.verified())
        head->addWidget(new VeltrumBadge(tr("Verified"), VeltrumTone::success));
    column->addWidget(headRow);

    auto caption = captionLine(sourceCaption(m_source));
    caption->setObjectName(QStringLiteral("caption"));
    column->addWidget(caption);
    // From here on each line appears only when its field has text, so a sparse record gives a
    // short card without blank rows.
    if (!m_source.url().empty()) {
        auto url = new VeltrumSelectableText(qstr(m_source.url()), VeltrumTextRole::caption);
        url->setObjectName(QStringLiteral("url"));
        column->addWidget(url);
    }
    if (!m_source.terms().empty())
        column->addWidget(captionLine(tr("Terms: %1").arg(qstr(m_source.terms()))));
    if (!m_source.verified_note().empty())
        column->addWidget(captionLine(qstr(m_source.verified_note())));
    if (!m_source.notes().empty())
        column->addWidget(captionLine(qstr(m_source.notes())));
    if (!m_source.approved_by().empty())
        column->addWidget(captionLine(tr("Approved by %1").arg(qstr(m_source.approved_by()))));

    // Without the right to change, the card ends here and m_actions stays empty.
    if (!m_canChange)
        return;
    auto buttonRow = new QWidget;
    auto buttons = new FlowLayout(8, 8, buttonRow);
    buttons->setContentsMargins(0, 4, 0, 0);
    // A primary source has no such button at all, unlike the approvals, which stay visible once
    // given.
    if (!m_source.primary())
        buttons->addWidget(actionButton(QStringLiteral("makePrimary"), tr("Make primary"), Action::makePrimary));
    buttons->addWidget(
        actionButton(QStringLiteral("approvePilot"),
                     approvedFor(m_source, epg::SOURCE_USE_PILOT) ? tr("Approved for pilot") : tr("Approve for pilot"),
                     Action::approvePilot));
    buttons->addWidget(actionButton(QStringLiteral("approveProduction"),
                                    approvedFor(m_source, epg::SOURCE_USE_PRODUCTION) ? tr("Approved for production")
                                                                                      : tr("Approve for production"),
                                    Action::approveProduction));
    column->addWidget(buttonRow);
}

// Both the state and the exact use must match. An approved source with pilot use gives true for
// pilot and false for production, so its pilot button is inert while the production one still
// acts. A candidate gives false for both, whatever its use.
bool SourceCard::approvedFor(const epg::Source& source, epg::SourceUse use)
{
    const epg::SourceState state = source.state();
    const bool approved =
        state == epg::SOURCE_STATE_APPROVED || state == epg::SOURCE_STATE_OWN || state == epg::SOURCE_STATE_HAND;
    return approved && source.use() == use;
}

// Reads m_source and fills m_actions, so the constructor may call it only after its members are
// set. The caller has to put the returned button into a layout, which gives it a parent.
VeltrumButton* SourceCard::actionButton(const QString& objectName, const QString& label, Action action)
{
    auto button = new VeltrumButton(label);
    button->setObjectName(objectName);
    button->setCompact(true);
    // Stays false for makePrimary, so that button acts whenever it is made.
    const bool done = (action == Action::approvePilot && approvedFor(m_source, epg::SOURCE_USE_PILOT))
                      || (action == Action::approveProduction && approvedFor(m_source, epg::SOURCE_USE_PRODUCTION));
    // An approval already given stays visible but cannot be given again.
    if (!done) {
        // The handler goes through the card's own m_onAction, so all buttons share one callback,
        // and an empty one makes a press do nothing.
        button->setOnPressed([this, action] {
            if (m_onAction)
                m_onAction(action);
        });
        m_actions << button;
    }
    return button;
}

// Buttons of approvals already given are not in the list, so they never turn busy.
void SourceCard::setRunning(bool running)
{
    for (VeltrumButton* button : m_actions)
        button->setBusy(running);
}

}  // namespace sources
