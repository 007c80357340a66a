/*
 * Lists the candidates of one channel's scout result and carries out the user's decision on them.
 * Store changes, a new result and the start or end of a decision all lead to refresh(), which
 * rebuilds the cards from the store. A card's button starts decide(), which runs settle() through
 * runAction(). m_running holds the id of the proposal being decided and links the two halves: it
 * blocks a second decision and tells refresh() how to draw the cards.
 */
#include "ui/scout/candidates_panel.h"

#include <QVBoxLayout>

#include "kit/veltrum_button.h"
#include "kit/veltrum_label.h"
#include "state/navigation.h"
#include "state/scout_store.h"
#include "state/sources_store.h"
#include "ui/detached_task.h"
#include "ui/scout/candidate_card.h"
#include "ui/run_action.h"
#include "util/std_string.h"

namespace {

// Accepts or dismisses a candidate. After an accept, the sources screen of that channel
// shows the new source without a loading state.
QCoro::Task<> settle(QPointer<ScoutStore> store, QPointer<SourcesStore> sources, epg::Proposal proposal, bool accepting)
{
    if (!accepting) {
        QCoro::Task<epg::Proposal> dismissing = store->dismissCandidate(std::move(proposal));
        co_await std::move(dismissing);
        co_return;
    }
    // The proposal is copied here, not moved as in the dismissal, because its channel id is still
    // needed after the wait.
    QCoro::Task<epg::Source> adding = store->acceptCandidate(proposal);
    co_await std::move(adding);
    // Reloads only when the sources store is alive and still on this channel, since the user may
    // have moved on meanwhile. The reload is detached, so the decision finishes without waiting
    // for it.
    if (sources && sources->channelId() == qstr(proposal.channel_id()))
        startDetached(sources->reload(true), QStringLiteral("reloading the sources"));
}

}  // namespace

CandidatesPanel::CandidatesPanel(epg::ScoutChannelResult result, QString channelName, bool canChange, ScoutStore* store,
                                 SourcesStore* sources, Navigation* navigation, std::function<void(QString)> onNotice,
                                 QWidget* parent)
    : QScrollArea(parent)
    , m_result(std::move(result))
    , m_channelName(std::move(channelName))
    , m_canChange(canChange)
    , m_store(store)
    , m_sources(sources)
    , m_navigation(navigation)
    , m_onNotice(std::move(onNotice))
{
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    viewport()->setAutoFillBackground(false);
    auto content = new QWidget;
    auto column = new QVBoxLayout(content);
    column->setContentsMargins(14, 14, 14, 14);
    column->setSpacing(0);
    m_title = new VeltrumLabel(QString(), VeltrumTextRole::title);
    m_title->setObjectName(u"title"_qs);
    m_title->setWordWrap(true);
    column->addWidget(m_title);
    m_note = new VeltrumLabel;
    m_note->setObjectName(u"note"_qs);
    m_note->setWordWrap(true);
    column->addSpacing(4);
    column->addWidget(m_note);
    column->addSpacing(10);
    m_empty = new VeltrumLabel(QString(), VeltrumTextRole::secondary);
    m_empty->setObjectName(u"empty"_qs);
    m_empty->setWordWrap(true);
    column->addWidget(m_empty);
    m_cardColumn = new QVBoxLayout;
    m_cardColumn->setContentsMargins(0, 0, 0, 0);
    m_cardColumn->setSpacing(10);
    column->addLayout(m_cardColumn);
    column->addSpacing(10);
    // The channel is asked for at the click, so the button follows a later setResult().
    m_openSources = new VeltrumButton(tr("Open Sources for this channel"), [this] {
        if (m_navigation)
            m_navigation->go(Section::sources, channelId());
    });
    m_openSources->setObjectName(u"openSources"_qs);
    column->addWidget(m_openSources, 0, Qt::AlignLeft);
    column->addStretch(1);
    setWidget(content);
    // Has to come after setWidget(), which turns the content's background filling on.
    content->setAutoFillBackground(false);

    if (store)
        connect(store, &BaseStore::changed, this, &CandidatesPanel::refresh);
    refresh();
}

void CandidatesPanel::setResult(epg::ScoutChannelResult result, QString channelName)
{
    m_result = std::move(result);
    m_channelName = std::move(channelName);
    refresh();
}

void CandidatesPanel::refresh()
{
    m_title->setText(m_channelName);
    m_note->setVisible(!m_result.note().empty());
    m_note->setText(qstr(m_result.note()));

    const QList<epg::Proposal> candidates = m_store ? m_store->candidatesOf(channelId()) : QList<epg::Proposal>{};
    // The text depends on two facts. No proposal ids in the result means nothing was found; ids
    // with the store's list loaded but empty means all are settled; ids not yet loaded means
    // waiting.
    m_empty->setVisible(candidates.isEmpty());
    // Accepted proposals leave the server's lists: once they are all gone the channel has
    // nothing left to load.
    m_empty->setText(m_result.proposal_ids_size() == 0 ? tr("No candidate was found for this channel.")
                     : m_store && m_store->candidatesLoaded(channelId()) ? tr("No candidate is left for this channel.")
                                                                         : tr("Loading the candidates…"));
    // A handful of cards at most: they are made anew.
    for (CandidateCard* card : std::as_const(m_cards)) {
        // The click that starts a decision reaches this loop through busy(true) while the button's
        // handler is still running, so the card is taken out of the layout and hidden now but
        // destroyed later.
        m_cardColumn->removeWidget(card);
        card->setObjectName(QString());  // so that tests never find a card on its way out
        card->deleteLater();
        card->hide();
    }
    m_cards.clear();
    for (int i = 0; i < candidates.size(); ++i) {
        const epg::Proposal& proposal = candidates[i];
        const bool busy = m_running && *m_running == qstr(proposal.id());
        std::function<void()> accept, dismiss;
        // While one decision runs, no card gets handlers, so the buttons on all of them are
        // disabled; only the card whose id matches m_running shows busy.
        if (!m_running) {
            // The proposal is captured by value because the candidates list is local to this call
            // and the handler outlives it.
            accept = [this, proposal] {
                startDetached(decide(proposal, true), QStringLiteral("accepting a candidate"));
            };
            dismiss = [this, proposal] {
                startDetached(decide(proposal, false), QStringLiteral("dismissing a candidate"));
            };
        }
        // The first candidate in the store's order is the one marked best.
        auto card = new CandidateCard(proposal, i == 0, m_canChange, busy, std::move(accept), std::move(dismiss));
        card->setObjectName(u"candidate"_qs);
        m_cardColumn->addWidget(card);
        card->show();
        m_cards << card;
    }
}

QCoro::Task<> CandidatesPanel::decide(epg::Proposal proposal, bool accepting)
{
    // A decision arriving while another runs is dropped, not queued.
    if (!m_store || m_running)
        co_return;
    // Taken before the proposal is moved into settle() below.
    const QString id = qstr(proposal.id());
    ActionSteps steps;
    // Runs at both ends of the action: the first refresh() withdraws the handlers, the second
    // brings them back. A failure opens the error dialog, as no other way to show it is set.
    steps.busy = [this, id](bool busy) {
        m_running = busy ? std::optional(id) : std::nullopt;
        refresh();
    };
    QCoro::Task<std::optional<Attempt<>>> deciding =
        runAction(this, settle(m_store, m_sources, std::move(proposal), accepting), std::move(steps));
    const std::optional<Attempt<>> decided = co_await std::move(deciding);
    // An empty outcome means the panel is gone, so it must be tested before m_onNotice, which is a
    // member.
    if (decided && decided->ok() && m_onNotice) {
        m_onNotice(accepting ? tr("Accepted: it is now a candidate source in review. Approve it on the "
                                  "Sources screen.")
                             : tr("Proposal dismissed."));
    }
}
