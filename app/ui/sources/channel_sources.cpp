/*
 * Shows one channel's sources and proposals as two lists of cards and runs the actions pressed on
 * them. Each change of either store leads to refresh(), which takes the newest channel record,
 * sets the badges and banners, and brings both card lists in line with the store. A press on a
 * card goes through sourceAction() or proposalAction() to run(), which starts perform() detached.
 * The running id and the success text live in the pane, not in the cards, so they survive when a
 * card is replaced, and refresh() puts them back on screen.
 */
#include "ui/sources/channel_sources.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "kit/veltrum_badge.h"
#include "kit/veltrum_banner.h"
#include "kit/veltrum_button.h"
#include "kit/veltrum_empty.h"
#include "kit/veltrum_label.h"
#include "kit/veltrum_switch.h"
#include "state/channels_store.h"
#include "state/navigation.h"
#include "state/sources_store.h"
#include "ui/detached_task.h"
#include "ui/run_action.h"
#include "ui/sources/add_source_sheet.h"
#include "ui/widgets/flow_layout.h"
#include "ui/widgets/form_heading.h"
#include "ui/widgets/read_only_note.h"
#include "util/labels.h"
#include "util/std_string.h"

namespace sources {

namespace {
// Turns a task with a result into one without, so that store calls with different result types all
// fit the std::function that run() takes. The task is taken by value so that the coroutine frame
// owns it while it is awaited.
template <typename T>
QCoro::Task<> discardResult(QCoro::Task<T> task)
{
    co_await std::move(task);
}

// A line of secondary text that wraps.
VeltrumLabel* note(const QString& text)
{
    auto label = new VeltrumLabel(text, VeltrumTextRole::secondary);
    label->setWordWrap(true);
    return label;
}

// Puts `cards` into `column` in the order of `records`, reusing a card whose record and
// right to change are unchanged (its buttons keep focus) and making the others anew.
template <typename Card, typename Record>
void syncCards(QVBoxLayout* column, QMap<QString, Card*>& cards, const QList<Record>& records,
               const std::function<Card*(const Record&)>& make,
               const std::function<const Record&(const Card*)>& recordOf, bool canChange)
{
    // Cards still wanted move from `cards` to `kept`; what is left in `cards` after the loop
    // belongs to records that are gone. This relies on ids being unique within `records`.
    QMap<QString, Card*> kept;
    for (const Record& record : records) {
        const QString id = qstr(record.id());
        Card* card = cards.take(id);
        // Comparing the serialised records covers every field the message holds, so a new field
        // needs no change here.
        if (card
            && (card->canChange() != canChange || recordOf(card).SerializeAsString() != record.SerializeAsString())) {
            column->removeWidget(card);
            // deleteLater() waits for the event loop, so the card is hidden now to keep it from
            // showing beside its replacement. Deleting it at once would be wrong when the refresh
            // came from a press on one of its own buttons.
            card->hide();
            card->deleteLater();
            card = nullptr;
        }
        const bool made = !card;
        if (made)
            card = make(record);
        // Taking the card out and adding it at the end puts the column in record order: with cards
        // A, B and records B, A, the first pass leaves A, B and the second B, A. For a new card
        // the removal does nothing.
        column->removeWidget(card);
        column->addWidget(card);
        if (made)
            card->show();
        kept.insert(id, card);
    }
    for (Card* gone : cards) {
        column->removeWidget(gone);
        gone->hide();
        gone->deleteLater();
    }
    cards = kept;
}
}  // namespace

//   16 ┌────────────────────────────────────────────────┐ 16
//      │ Channel name  [Mode] [Source state]            │
//      │ [+ Add a source by URL…] [Scout this channel]  │
//      │ info banner, error banner                      │
//      │ Sources                                        │
//      │ source cards / loading / "no source yet"       │
//      │ Proposals                      (o) Show dismissed
//      │ proposal cards / "No proposals…"               │
//      │ read-only note                                 │
//      └────────────────────────────────────────────────┘
ChannelSources::ChannelSources(epg::ChannelHealth channel, bool canChange, SourcesStore* store, ChannelsStore* channels,
                               Navigation* navigation, QWidget* parent)
    : QScrollArea(parent)
    , m_channel(std::move(channel))
    , m_canChange(canChange)
    , m_store(store)
    , m_channels(channels)
    , m_navigation(navigation)
{
    setObjectName(QStringLiteral("channelSources"));
    setFrameShape(QFrame::NoFrame);
    // The content follows the viewport's width, so long notes and the flow rows wrap instead of
    // needing the horizontal scroll bar, which is off.
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    viewport()->setAutoFillBackground(false);
    // Has no parent yet; setWidget() below hands it to the scroll area, which then owns it and
    // everything in its layout.
    auto content = new QWidget;
    auto column = new QVBoxLayout(content);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(6);

    auto headRow = new QWidget;
    auto head = new FlowLayout(8, 4, headRow);
    head->setContentsMargins(0, 0, 0, 0);
    m_title = new VeltrumLabel(QString(), VeltrumTextRole::title);
    m_title->setObjectName(QStringLiteral("channelTitle"));
    m_modeBadge = new VeltrumBadge(QString());
    m_stateBadge = new VeltrumBadge(QString());
    head->addWidget(m_title);
    head->addWidget(m_modeBadge);
    head->addWidget(m_stateBadge);
    column->addWidget(headRow);

    auto buttonRow = new QWidget;
    auto buttons = new FlowLayout(8, 8, buttonRow);
    buttons->setContentsMargins(0, 6, 0, 6);
    const QString id = channelId();
    if (m_canChange) {
        // The id is captured by value because the lambda outlives this constructor, and the store
        // is checked at each press because the QPointer turns null once the store is deleted.
        auto add = new VeltrumButton(tr("Add a source by URL…"), [this, id] {
            if (m_store)
                startDetached(showAddSourceSheet(this, m_store, id), QStringLiteral("adding a source"));
        });
        add->setObjectName(QStringLiteral("addSource"));
        add->setIconRole(VeltrumIconRole::plus);
        buttons->addWidget(add);
    }
    // Offered even without the right to change. The navigation pointer is used unchecked, so it
    // must be valid for as long as the pane can be pressed.
    auto scout = new VeltrumButton(tr("Scout this channel"), [this, id] { m_navigation->goScout({id}); });
    scout->setObjectName(QStringLiteral("scout"));
    buttons->addWidget(scout);
    column->addWidget(buttonRow);

    m_infoBanner = new VeltrumBanner(QString(), VeltrumTone::success);
    m_infoBanner->setObjectName(QStringLiteral("infoBanner"));
    m_errorBanner = new VeltrumBanner(QString(), VeltrumTone::danger);
    m_errorBanner->setObjectName(QStringLiteral("errorBanner"));
    column->addWidget(m_infoBanner);
    column->addWidget(m_errorBanner);

    column->addWidget(new FormHeading(tr("Sources")));
    m_loading = new VeltrumEmpty(tr("Loading…"), true);
    m_loading->setObjectName(QStringLiteral("sourcesLoading"));
    m_loading->setFixedHeight(60);
    column->addWidget(m_loading);
    m_noSources =
        note(tr("This channel has no source yet. Accept a proposal below, add one by URL, or scout for one."));
    m_noSources->setObjectName(QStringLiteral("noSources"));
    column->addWidget(m_noSources);
    // Starts out empty: syncCards() fills it and the proposal column below, and nothing else may
    // add to them, or the order of the cards would no longer match the records.
    m_sourceColumn = new QVBoxLayout;
    m_sourceColumn->setSpacing(10);
    column->addLayout(m_sourceColumn);

    auto proposalsRow = new QHBoxLayout;
    proposalsRow->setSpacing(12);
    proposalsRow->addWidget(new FormHeading(tr("Proposals")));
    proposalsRow->addStretch(1);
    m_dismissed = new VeltrumSwitch;
    m_dismissed->setObjectName(QStringLiteral("showDismissed"));
    m_dismissed->setLabel(tr("Show dismissed"));
    // The switch only asks the store; its shown value is set again from the store in
    // refreshProposals().
    m_dismissed->setOnChanged([this](bool on) {
        if (m_store)
            startDetached(m_store->setIncludeDismissed(on), QStringLiteral("loading proposals"));
    });
    proposalsRow->addWidget(m_dismissed, 0, Qt::AlignBottom);
    column->addLayout(proposalsRow);
    m_noProposals = note(tr("No proposals. Scout for sources to look for some."));
    m_noProposals->setObjectName(QStringLiteral("noProposals"));
    column->addWidget(m_noProposals);
    m_proposalColumn = new QVBoxLayout;
    m_proposalColumn->setSpacing(10);
    column->addLayout(m_proposalColumn);

    if (!m_canChange)
        column->addWidget(new ReadOnlyNote);
    // Takes up the spare height, so that a short list stays at the top.
    column->addStretch(1);
    setWidget(content);
    content->setAutoFillBackground(false);  // setWidget turned it on; the pane shows the screen's background

    // Passing `this` as the context ends the connection when the pane is destroyed.
    if (m_store)
        connect(m_store, &BaseStore::changed, this, &ChannelSources::refresh);
    if (m_channels)
        connect(m_channels, &BaseStore::changed, this, &ChannelSources::refresh);
    // Must come last, since it touches the labels, banners and columns made above. It also shows
    // what the stores already hold, without waiting for their next change.
    refresh();
}

QString ChannelSources::channelId() const
{
    return qstr(m_channel.id());
}

void ChannelSources::refresh()
{
    // When the store has no record for this id, the last known copy stays, so the title and badges
    // keep their content.
    if (m_channels) {
        if (auto newest = m_channels->byId(channelId()))
            m_channel = std::move(*newest);
    }
    m_title->setText(labels::nameOrId(m_channel.name(), m_channel.id()));
    m_modeBadge->setText(labels::modeLabel(m_channel.mode()));
    m_modeBadge->setTone(labels::modeTone(m_channel.mode()));
    m_stateBadge->setText(labels::sourceStateLabel(m_channel.source_state()));
    m_stateBadge->setTone(labels::sourceStateTone(m_channel.source_state()));

    m_infoBanner->setVisible(m_info.has_value());
    m_infoBanner->setMessage(m_info.value_or(QString()));
    // The store may already hold another channel while this pane is being replaced.
    const bool ours = m_store && m_store->channelId() == channelId();
    // An error counts only when the store holds this channel; another channel's failure must not
    // appear here.
    const bool failed = ours && m_store->error().has_value();
    m_errorBanner->setVisible(failed);
    m_errorBanner->setMessage(failed ? m_store->error()->message() : QString());
    refreshSources();
    refreshProposals();
}

// While the store holds another channel, the list counts as empty and not loaded: the cards go and
// the loading line shows. The "no source yet" note needs a finished load, so it doesn't flash up
// before the first answer.
void ChannelSources::refreshSources()
{
    const bool ours = m_store && m_store->channelId() == channelId();
    const bool loaded = ours && m_store->loaded();
    const QList<epg::Source> list = ours ? m_store->sources() : QList<epg::Source>();
    m_loading->setVisible(!loaded);
    m_noSources->setVisible(loaded && list.isEmpty());
    syncCards<SourceCard, epg::Source>(
        m_sourceColumn, m_sourceCards, list,
        [this](const epg::Source& source) {
            // The callback keeps its own copy of the record. It can't go stale, because
            // syncCards() makes a new card, and with it a new callback, as soon as the record
            // differs.
            return new SourceCard(source, m_canChange,
                                  [this, source](SourceCard::Action action) { sourceAction(source, action); });
        },
        [](const SourceCard* card) -> const epg::Source& { return card->source(); }, m_canChange);
    // Runs after the sync so that a card made anew during an action becomes busy again. With no
    // action running the optional is empty and equals no id, which clears every card.
    for (SourceCard* card : m_sourceCards)
        card->setRunning(m_runningId == qstr(card->source().id()));
}

void ChannelSources::refreshProposals()
{
    const bool ours = m_store && m_store->channelId() == channelId();
    const bool loaded = ours && m_store->loaded();
    const QList<epg::Proposal> list = ours ? m_store->proposals() : QList<epg::Proposal>();
    // Read from the store whichever channel it holds, unlike the list itself.
    m_dismissed->setValue(m_store && m_store->includeDismissed());
    m_noProposals->setVisible(loaded && list.isEmpty());
    syncCards<ProposalCard, epg::Proposal>(
        m_proposalColumn, m_proposalCards, list,
        [this](const epg::Proposal& proposal) {
            return new ProposalCard(proposal, m_canChange, [this, proposal](ProposalCard::Action action) {
                proposalAction(proposal, action);
            });
        },
        [](const ProposalCard* card) -> const epg::Proposal& { return card->proposal(); }, m_canChange);
    // The same running id serves sources and proposals, so this loop and the one in
    // refreshSources() both compare against it.
    for (ProposalCard* card : m_proposalCards)
        card->setRunning(m_runningId == qstr(card->proposal().id()));
}

// Maps a button to its store call and success text. The lambdas copy the record, because `source`
// refers to the copy inside the pressed card's callback, and that card may be replaced while the
// action runs.
void ChannelSources::sourceAction(const epg::Source& source, SourceCard::Action action)
{
    QPointer<SourcesStore> store = m_store;
    switch (action) {
    case SourceCard::Action::makePrimary:
        run(
            qstr(source.id()), [store, source] { return discardResult(store->setPrimary(source)); },
            tr("Primary source set."));
        break;
    case SourceCard::Action::approvePilot:
        run(
            qstr(source.id()), [store, source] { return discardResult(store->approve(source, epg::SOURCE_USE_PILOT)); },
            tr("Approved for pilot use."));
        break;
    case SourceCard::Action::approveProduction:
        run(
            qstr(source.id()),
            [store, source] { return discardResult(store->approve(source, epg::SOURCE_USE_PRODUCTION)); },
            tr("Approved for production use."));
        break;
    }
}

// Works like sourceAction(), with the proposal's id marking the busy card. Accepting only adds a
// candidate, so approval remains a separate step on the source's card.
void ChannelSources::proposalAction(const epg::Proposal& proposal, ProposalCard::Action action)
{
    QPointer<SourcesStore> store = m_store;
    switch (action) {
    case ProposalCard::Action::accept:
        run(
            qstr(proposal.id()), [store, proposal] { return discardResult(store->acceptProposal(proposal)); },
            tr("Added as a candidate source. Approve it to use it."));
        break;
    case ProposalCard::Action::dismiss:
        run(
            qstr(proposal.id()), [store, proposal] { return discardResult(store->dismissProposal(proposal)); },
            tr("Proposal dismissed."));
        break;
    }
}

void ChannelSources::run(QString id, std::function<QCoro::Task<>()> action, QString doneText)
{
    // The actions built above use the store without checking it, so nothing may start once it is
    // gone. QCoro tasks start at once, so perform() calls the action before control returns here.
    if (!m_store)
        return;
    startDetached(perform(std::move(id), std::move(action), std::move(doneText)), QStringLiteral("a source action"));
}

// Takes its arguments by value because the coroutine goes on after run() has returned and its own
// arguments are gone.
QCoro::Task<> ChannelSources::perform(QString id, std::function<QCoro::Task<>()> action, QString doneText)
{
    ActionSteps steps;
    steps.busy = [this, id](bool busy) {
        if (busy) {
            m_runningId = id;
            m_info.reset();
        } else if (m_runningId == id) {
            // A later action may have started meanwhile; its card stays busy.
            m_runningId.reset();
        }
        refresh();
    };
    steps.subject = tr("This source");
    // Captures the QPointer rather than `this`, and checks it when called, as the store may have
    // been deleted in the meantime.
    steps.reload = [store = m_store] {
        if (store)
            startDetached(store->reload(), QStringLiteral("reloading the sources"));
    };
    // action() is evaluated before runAction() is entered, so the store call has been made by the
    // time any of the steps can be used.
    QCoro::Task<std::optional<Attempt<>>> running = runAction(this, action(), std::move(steps));
    const std::optional<Attempt<>> ran = co_await std::move(running);
    // Only a result that is present and successful sets the text. The extra refresh() is needed
    // because the banner reads m_info nowhere else.
    if (ran && ran->ok()) {
        m_info = doneText;
        refresh();
    }
}

}  // namespace sources
