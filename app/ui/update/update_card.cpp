/*
 * Shows an optional update, a check's outcome or an error in a small rounded card, and decides
 * whether there is reason to show it at all. UpdateHost asks wanted first and calls refresh only
 * when that is true; refresh then rebuilds the whole column from the updater's state. The buttons
 * change the updater, not the card, which catches up at the next refresh.
 */
#include "ui/update/update_card.h"

#include <QGraphicsDropShadowEffect>
#include <QPainter>

#include "kit/veltrum_layout.h"
#include "ui/update/update_texts.h"
#include "update/updater.h"

namespace {
constexpr int kPadding = 14;
constexpr qreal kRadius = 10;

// Shared by wanted and refresh, so that both agree on when there is an offer. A dismissed offer or
// one without a release does not count.
bool offering(const Updater& updater)
{
    const UpdateDecision& decision = updater.decision();
    return decision.need == UpdateNeed::optional && !updater.dismissed() && decision.release;
}
}  // namespace

using namespace VeltrumLayout;

UpdateCard::UpdateCard(Updater* updater, QWidget* parent)
    : QWidget(parent)
    , m_updater(updater)
    , m_column(this, Column{Margins{kPadding}}.attachTo(this))
{
    auto shadow = new QGraphicsDropShadowEffect(this);
    shadow->setBlurRadius(16);
    shadow->setOffset(0, 4);
    // fromRgba keeps the alpha byte: 0x33 is 51 of 255, so the shadow is black at 20 %.
    shadow->setColor(QColor::fromRgba(0x33000000));
    setGraphicsEffect(shadow);
    setAccessibleName(tr("Update"));
}

bool UpdateCard::wanted(const Updater& updater)
{
    // A mandatory update belongs to the blocking screen, so the card stays away even if there is
    // an info text or an error.
    if (updater.decision().need == UpdateNeed::mandatory)
        return false;
    // An error alone brings the card up only when the updater is idle; during a check without an
    // offer or info the card stays hidden. Once the card is up, refresh shows the error in any
    // phase.
    return offering(updater) || updater.info() || (updater.error() && updater.phase() == UpdatePhase::idle);
}

void UpdateCard::refresh()
{
    m_column.clear();
    if (!m_updater)
        return;
    Updater* updater = m_updater;
    const UpdatePalette& p = UpdatePalette::current();
    const bool offer = offering(*updater);
    // Filled in only for an offer; a problem here also takes the action from "Update now" below,
    // which disables it.
    std::optional<QString> location;

    if (offer) {
        const Release& release = *updater->decision().release;
        m_column.text(updateOfferTitle(updater->identity(), release), 0, 14, QFont::DemiBold, p.text);
        if (!release.notes.isEmpty())
            m_column.notes(release.notes, 6, 110, p);
        location = updater->locationProblem();
        if (location)
            m_column.text(*location, 8, 13, QFont::Normal, p.danger);
    } else if (updater->info()) {
        m_column.text(*updater->info(), 0, 13, QFont::Normal, p.text);
    }
    // With neither offer nor info this is the first piece, and the column then drops the gap of 8.
    if (updater->error())
        m_column.text(*updater->error(), 8, 13, QFont::Normal, p.danger);

    // Progress replaces the buttons, so a second installation cannot be started from the card
    // while one is running.
    if (updater->phase() != UpdatePhase::idle) {
        m_column.text(updateProgressText(updater->phase(), updater->progress()), 10, 13, QFont::Normal, p.secondary);
    } else if (offer) {
        QPointer<Updater> target(updater);
        m_column.buttons({{tr("Later"), false, [target] { if (target) target->later(); }},
                          {tr("Update now"), true,
                           location ? std::function<void()>() : [target] { if (target) target->installNow(); }}},
                         10, true);
    } else {
        QPointer<Updater> target(updater);
        m_column.buttons({{tr("OK"), false,
                           [target] {
                               if (target)
                                   target->clearInfoAndError();
                           }}},
                         10, true);
    }
    m_column.restoreFocus();
}

//  ╭────────────────────────────── 380 ─╮  radius 10, 1 px border, shadow 4 px down, blur 16
//  │ 14  title / notes / texts       14 │
//  │ 10  buttons or progress            │
//  ╰────────────────────────────────────╯
void UpdateCard::paintEvent(QPaintEvent*)
{
    const UpdatePalette& p = UpdatePalette::current();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(p.border, 1));
    painter.setBrush(p.card);
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), kRadius, kRadius);
}
