/*
 * Builds the card for one proposal and reports presses on its buttons through a callback. The
 * constructor lays out everything once from the record, leaving out facts that are empty, and
 * nothing updates the texts later: a changed record needs a new card. Only setRunning() alters a
 * finished card, through the list of buttons the constructor filled.
 */
#include "ui/sources/proposal_card.h"

#include <QVBoxLayout>

#include "kit/veltrum_badge.h"
#include "kit/veltrum_button.h"
#include "kit/veltrum_label.h"
#include "kit/veltrum_selectable_text.h"
#include "ui/sources/source_text.h"
#include "ui/widgets/flow_layout.h"
#include "util/std_string.h"

namespace sources {

//   ┌─ 12 ──────────────────────────────────────────────────┐
//   │ site / feed id  [82% confident] [2 days] [Dismissed]  │
//   │ Found by …                                            │
//   │ evidence                                              │
//   │ url                                                   │
//   │ [Accept as a source] [Dismiss]                        │
//   └───────────────────────────────────────────────────────┘
ProposalCard::ProposalCard(epg::Proposal proposal, bool canChange, std::function<void(Action)> onAction,
                           QWidget* parent)
    : CardFrame(12, 8, parent)
    , m_proposal(std::move(proposal))
    , m_canChange(canChange)
{
    setObjectName(qstr(m_proposal.id()));
    // Refers to the member, since the constructor's parameter has been moved from.
    const epg::Source& source = m_proposal.source();
    QVBoxLayout* column = this->column();

    auto headRow = new QWidget;
    auto head = new FlowLayout(8, 4, headRow);
    head->setContentsMargins(0, 0, 0, 0);
    auto title = new VeltrumLabel(sourceTitle(source), VeltrumTextRole::headline);
    title->setObjectName(QStringLiteral("title"));
    head->addWidget(title);
    auto confidence =
        new VeltrumBadge(confidenceText(m_proposal.confidence()), confidenceTone(m_proposal.confidence()));
    confidence->setObjectName(QStringLiteral("confidence"));
    head->addWidget(confidence);
    // Zero days counts as not known and gets no badge.
    if (source.coverage_days() > 0)
        head->addWidget(new VeltrumBadge(tr("%1 days").arg(source.coverage_days())));
    if (m_proposal.dismissed())
        head->addWidget(new VeltrumBadge(tr("Dismissed")));
    column->addWidget(headRow);

    auto foundBy = new VeltrumLabel(tr("Found by %1").arg(qstr(m_proposal.found_by())), VeltrumTextRole::caption);
    foundBy->setWordWrap(true);
    column->addWidget(foundBy);
    if (!m_proposal.evidence().empty()) {
        auto evidence = new VeltrumLabel(qstr(m_proposal.evidence()));
        evidence->setWordWrap(true);
        column->addWidget(evidence);
    }
    if (!source.url().empty())
        column->addWidget(new VeltrumSelectableText(qstr(source.url()), VeltrumTextRole::caption));

    // Returning here leaves m_actions empty, so setRunning() does nothing on a card without
    // buttons.
    if (!m_canChange || m_proposal.dismissed())
        return;
    auto buttonRow = new QWidget;
    auto buttons = new FlowLayout(8, 8, buttonRow);
    buttons->setContentsMargins(0, 4, 0, 0);
    // Capturing by reference is fine for this helper, which is used only inside the constructor.
    // The press handler outlives it and so copies `onAction` and `action`.
    const auto add = [&](const char* objectName, const QString& label, VeltrumButtonKind kind, Action action) {
        auto button = new VeltrumButton(
            label,
            [onAction, action] {
                if (onAction)
                    onAction(action);
            },
            kind);
        button->setObjectName(QLatin1String(objectName));
        button->setCompact(true);
        buttons->addWidget(button);
        m_actions << button;
    };
    add("accept", tr("Accept as a source"), VeltrumButtonKind::primary, Action::accept);
    add("dismiss", tr("Dismiss"), VeltrumButtonKind::secondary, Action::dismiss);
    column->addWidget(buttonRow);
}

// Sets both buttons together, so while one action runs the other is marked busy as well.
void ProposalCard::setRunning(bool running)
{
    for (VeltrumButton* button : m_actions)
        button->setBusy(running);
}

}  // namespace sources
