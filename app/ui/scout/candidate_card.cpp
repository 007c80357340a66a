/*
 * Lays out one proposal as a card and paints the frame behind it. The constructor does all the
 * building, and nothing here updates labels, badges or buttons afterwards, so showing a changed
 * proposal or busy state takes a new card. Painting needs only the best flag and the current
 * palette.
 */
#include "ui/scout/candidate_card.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include "kit/veltrum_badge.h"
#include "kit/veltrum_button.h"
#include "kit/veltrum_label.h"
#include "kit/veltrum_selectable_text.h"
#include "kit/veltrum_theme.h"
#include "ui/scout/scout_texts.h"
#include "ui/widgets/flow_layout.h"
#include "util/std_string.h"

//   ╭ 12 ─────────────────────────────────────────────╮  radius 8, `surface`, 1 px border:
//   │ site / feed channel  [Best] [82% confident]      │  accent on the best card,
//   │ Found by catalogue, variant Luzon, 7 days        │  separator on the others
//   │ evidence                                         │
//   │ https://… (selectable)                           │
//   │ [Accept] [Dismiss]                               │
//   ╰──────────────────────────────────────────────────╯
CandidateCard::CandidateCard(const epg::Proposal& proposal, bool best, bool canChange, bool busy,
                             std::function<void()> onAccept, std::function<void()> onDismiss, QWidget* parent)
    : QWidget(parent)
    , m_best(best)
{
    auto column = new QVBoxLayout(this);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(4);

    auto titleRow = new QWidget;
    auto flow = new FlowLayout(8, 4, titleRow);
    flow->setContentsMargins(0, 0, 0, 0);
    flow->addWidget(new VeltrumLabel(scout::candidateName(proposal), VeltrumTextRole::headline));
    // Adding badges through this one helper keeps m_badges in step with what is on screen, in the
    // same order: Best, confidence, Dismissed, where the confidence badge is the only one present
    // on every card.
    const auto badge = [&](const QString& text, VeltrumTone tone) {
        flow->addWidget(new VeltrumBadge(text, tone));
        m_badges.append({text, tone});
    };
    if (best)
        badge(tr("Best"), VeltrumTone::accent);
    badge(scout::confidenceText(proposal.confidence()),
          scout::confident(proposal.confidence()) ? VeltrumTone::success : VeltrumTone::warning);
    if (proposal.dismissed())
        badge(tr("Dismissed"), VeltrumTone::neutral);
    column->addWidget(titleRow);

    auto caption = new VeltrumLabel(scout::candidateCaption(proposal), VeltrumTextRole::caption);
    caption->setWordWrap(true);
    column->addWidget(caption);
    // Evidence and address are optional; an empty one adds no widget, so it leaves no gap in the
    // column.
    if (!proposal.evidence().empty()) {
        auto evidence = new VeltrumLabel(qstr(proposal.evidence()));
        evidence->setWordWrap(true);
        column->addWidget(evidence);
    }
    if (!proposal.source().url().empty())
        column->addWidget(new VeltrumSelectableText(qstr(proposal.source().url()), VeltrumTextRole::caption));
    // For a viewer who may not change anything, or a dismissed proposal, no buttons are made:
    // m_accept and m_dismiss stay null and the two callbacks go unused.
    if (canChange && !proposal.dismissed()) {
        m_accept = new VeltrumButton(tr("Accept"), std::move(onAccept), VeltrumButtonKind::primary);
        m_accept->setObjectName(u"accept"_qs);
        m_dismiss = new VeltrumButton(tr("Dismiss"), std::move(onDismiss));
        m_dismiss->setObjectName(u"dismiss"_qs);
        // Both buttons share the busy flag, because an action on the proposal occupies the whole
        // card, whichever button started it.
        for (VeltrumButton* button : {m_accept, m_dismiss}) {
            button->setCompact(true);
            button->setBusy(busy);
        }
        auto buttons = new QHBoxLayout;
        buttons->setContentsMargins(0, 4, 0, 0);
        buttons->setSpacing(8);
        buttons->addWidget(m_accept);
        buttons->addWidget(m_dismiss);
        // The stretch takes up the spare width, keeping the buttons together at the left.
        buttons->addStretch(1);
        column->addLayout(buttons);
    }
}

void CandidateCard::paintEvent(QPaintEvent*)
{
    // Looked up on every paint and not stored, so a repaint uses the colours in force at that
    // moment.
    const VeltrumPalette& palette = VeltrumTheme::of(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(m_best ? palette.accent : palette.separator, 1));
    painter.setBrush(palette.surface);
    // A 1 px pen is centred on its path, so the path is inset by half a pixel. On a card 200 px
    // wide it runs from 0.5 to 199.5 and the stroke covers 0 to 200; without the inset the outer
    // half would be clipped.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
}
