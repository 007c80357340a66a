/*
 * Shows import batches as cards and takes one revert at a time from its button through the
 * confirmation to the store. Each change of state ends in refresh, which compares a signature of
 * what the cards show with the one last built and recreates them only if it differs. m_confirmId
 * picks the card that shows a confirmation, and m_reverting freezes that choice while the action
 * runs. Only the buttons put the confirmation before the revert: revert itself checks the right to
 * change and a running revert, not m_confirmId.
 */
#include "ui/import/batches_pane.h"

#include <utility>

#include <QBoxLayout>
#include <QScrollArea>

#include "kit/veltrum_badge.h"
#include "kit/veltrum_banner.h"
#include "kit/veltrum_button.h"
#include "kit/veltrum_label.h"
#include "kit/veltrum_layout.h"
#include "state/channels_store.h"
#include "state/import_store.h"
#include "state/navigation.h"
#include "ui/detached_task.h"
#include "ui/widgets/card_box.h"
#include "ui/run_action.h"
#include "ui/widgets/confirm_bar.h"
#include "util/int64.h"
#include "util/labels.h"
#include "util/manila.h"
#include "util/std_string.h"

namespace {
// Returns the widget with its own type, so that a part can be created, named and assigned in one
// expression.
template <typename W>
W* named(W* widget, const char* name)
{
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}
}  // namespace

using namespace VeltrumLayout;

BatchesPane::BatchesPane(ImportStore* store, ChannelsStore* channels, Navigation* navigation, bool canChange,
                         QWidget* parent)
    : QWidget(parent)
    , m_store(store)
    , m_channels(channels)
    , m_navigation(navigation)
    , m_canChange(canChange)
{
    m_note = named(new VeltrumBanner(QString(), VeltrumTone::success), "revertNote");
    m_empty = named(new VeltrumLabel(QString(), VeltrumTextRole::secondary), "empty");
    // An inner column for the cards alone: refresh can append to it and the cards still land above
    // the stretch that keeps them at the top.
    m_list = Column{Spacing{8}}.layout();
    auto heading = new VeltrumLabel(tr("Batches"), VeltrumTextRole::headline);
    QWidget* content = Column{Margins{16}, Spacing{10}, heading, m_note, m_empty, m_list, Stretch{}}.widget();

    auto scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setWidget(content);
    // QScrollArea::setWidget turns on background filling for its widget, so both fills must be
    // switched off after that call for the pane's own background to show through.
    scroll->viewport()->setAutoFillBackground(false);
    content->setAutoFillBackground(false);
    Column{scroll}.attachTo(this);

    if (m_store)
        connect(m_store, &BaseStore::changed, this, &BatchesPane::refresh);
    if (m_channels)
        connect(m_channels, &BaseStore::changed, this, &BatchesPane::refresh);
    refresh();
}

void BatchesPane::setCanChange(bool canChange)
{
    if (m_canChange == canChange)
        return;
    m_canChange = canChange;
    // An open confirmation is closed, so a user who loses the right is not left with a Revert
    // button.
    m_confirmId.reset();
    refresh();
}

void BatchesPane::showConfirmation(const std::optional<QString>& batchId)
{
    // The confirmation can be neither moved nor closed while its revert runs, which also makes the
    // bar's cancel callback do nothing during that time.
    if (m_reverting)
        return;
    // Without the right to change, any id turns into no confirmation, so the call can then only
    // close.
    m_confirmId = m_canChange ? batchId : std::nullopt;
    refresh();
}

void BatchesPane::revert(const epg::ImportBatch& batch)
{
    // The check on m_reverting stops a second press from starting another revert.
    if (!m_canChange || m_reverting || !m_store)
        return;
    startDetached(runRevert(batch), QStringLiteral("Reverting an import batch"));
}

// Takes the batch by value. The coroutine runs on after revert has returned, and the refresh on
// becoming busy discards the card whose callback held the batch.
QCoro::Task<> BatchesPane::runRevert(epg::ImportBatch batch)
{
    ActionSteps steps;
    // Both ends of the busy time pass through refresh: the flag is part of the signature, so the
    // cards are rebuilt with their buttons locked and later unlocked.
    steps.busy = [this](bool busy) {
        m_reverting = busy;
        refresh();
    };
    steps.subject = tr("This batch");
    // Captures the guarded store pointer instead of `this`, so the reload does not depend on the
    // pane and is skipped if the store is gone.
    steps.reload = [store = m_store] {
        if (store)
            startDetached(store->reloadBatches(), QStringLiteral("Reloading the import batches"));
    };
    QCoro::Task<std::optional<Attempt<epg::ImportBatch>>> reverting =
        runAction(this, m_store->revert(batch), std::move(steps));
    const std::optional<Attempt<epg::ImportBatch>> reverted = co_await std::move(reverting);
    // With no result, return before touching a member.
    if (!reverted)
        co_return;
    // A failure leaves the note as it was; the confirmation closes either way.
    if (reverted->ok())
        m_noteText = tr("Batch %1 reverted.").arg(qstr(batch.id()));
    m_confirmId.reset();
    refresh();
}

// Used for the card and for its signature, so a renamed channel among the first four rebuilds the
// card. No channels give an empty text.
QString BatchesPane::channelsText(const epg::ImportBatch& batch, const ChannelsStore* channels)
{
    QStringList names;
    for (int i = 0; i < batch.channel_ids_size() && i < 4; ++i) {
        const std::string& id = batch.channel_ids(i);
        // The raw id stands in when there is no channel store or the channel is not in it.
        QString name = qstr(id);
        if (channels) {
            for (const epg::ChannelHealth& c : channels->channels()) {
                if (c.id() == id) {
                    name = labels::nameOrId(c.name(), c.id());
                    break;
                }
            }
        }
        names.append(name);
    }
    QString text = names.join(QStringLiteral(", "));
    // Six channels give four names and 6 - 4 = 2 more; exactly four get no suffix. Passing both
    // values in one arg call matters: a channel name that contains "%2" is then not taken for a
    // placeholder.
    if (batch.channel_ids_size() > 4)
        text = tr("%1 and %2 more").arg(text, QString::number(batch.channel_ids_size() - 4));
    return text;
}

//   ┌ card ─────────────────────────────────────────┐
//   │ file name (semibold, elided)        [Reverted] │
//   │ 120 programmes, 2 channels                     │  caption
//   │ ana, 2026-11-18 06:00                          │  caption
//   │ TV One, Radyo Dos                              │  caption
//   │ [Revert] [Open timeline]   or the confirmation │
//   └────────────────────────────────────────────────┘
QWidget* BatchesPane::makeCard(const epg::ImportBatch& batch)
{
    auto name = named(new VeltrumLabel(qstr(batch.file_name())), "fileName");
    name->setWeight(QFont::DemiBold);
    // Ignoring the label's width hint keeps a long file name from widening the card.
    name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    QWidget* reverted =
        batch.reverted() ? named(new VeltrumBadge(tr("Reverted"), VeltrumTone::neutral), "reverted") : nullptr;

    const int channels = batch.channel_ids_size();
    auto counts =
        named(new VeltrumLabel((channels == 1 ? tr("%1 programmes, 1 channel") : tr("%1 programmes, %2 channels"))
                                   .arg(QString::number(batch.event_count()), QString::number(channels)),
                               VeltrumTextRole::caption),
              "counts");
    QString author = qstr(batch.created_by());
    // If the creation time cannot be read, the line holds the author alone.
    if (const auto at = int64::instant(batch.created_at()))
        author = tr("%1, %2 %3").arg(author, manila::fmtDate(*at), manila::fmtClock(*at));
    auto authorLabel = named(new VeltrumLabel(author, VeltrumTextRole::caption), "author");
    VeltrumLabel* list = nullptr;
    if (channels > 0) {
        list = named(new VeltrumLabel(channelsText(batch, m_channels), VeltrumTextRole::caption), "channels");
        list->setWordWrap(true);
    }

    // The confirmation of this batch's revert, or else its buttons.
    const QString id = qstr(batch.id());
    QWidget* actions = nullptr;
    // An unset m_confirmId equals no id, not even an empty one, so without a confirmation each
    // card takes the other branch.
    if (m_confirmId == id) {
        actions =
            named(new ConfirmBar(
                      tr("Remove these %1 programmes from the guide?").arg(batch.event_count()), tr("Revert"),
                      [this, batch] { revert(batch); }, [this] { showConfirmation(std::nullopt); }, true, m_reverting),
                  "confirm");
    } else {
        VeltrumButton* revertButton = nullptr;
        if (!batch.reverted() && m_canChange) {
            revertButton = named(new VeltrumButton(tr("Revert"), {}, VeltrumButtonKind::destructive), "revert");
            revertButton->setCompact(true);
            // While a revert runs the button gets no handler and so does nothing; the rebuild at
            // the end gives it one again.
            if (!m_reverting)
                revertButton->setOnPressed([this, id] { showConfirmation(id); });
        }
        VeltrumButton* open = nullptr;
        // A timeline needs one definite channel, so a batch with none or several gets no button.
        // The callback holds a guarded pointer, as the navigation may go before the card does.
        if (channels == 1) {
            const QString channelId = qstr(batch.channel_ids(0));
            QPointer<Navigation> navigation = m_navigation;
            open = named(new VeltrumButton(tr("Open timeline"),
                                           [navigation, channelId] {
                                               if (navigation)
                                                   navigation->go(Section::timeline, channelId);
                                           }),
                         "openTimeline");
            open->setCompact(true);
        }
        // A reverted batch of two channels has neither button; `actions` then stays null and the
        // extra space below becomes 0.
        if (revertButton || open)
            actions = Row{Spacing{8}, revertButton, open, Stretch{}}.widget();
    }

    auto card = named(new CardBox, "batch");
    Column{
        Margins{12, 10, 12, 12},
        Spacing{4},
        Row{Spacing{8}, Grow{name}, reverted},
        counts,
        authorLabel,
        list,
        Space{actions ? 4 : 0},  // a little more room above the actions
        actions,
    }
        .attachTo(card);
    return card;
}

void BatchesPane::refresh()
{
    if (!m_store)
        return;
    const ImportStore& store = *m_store;
    // The note and the empty text are set on each call, ahead of the signature check, because the
    // signature does not cover them.
    m_note->setMessage(m_noteText);
    m_note->setVisible(!m_noteText.isEmpty());
    const QList<epg::ImportBatch>& batches = store.batches();
    m_empty->setText(store.loaded() ? tr("No CSV has been imported yet") : tr("Loading…"));
    m_empty->setVisible(batches.isEmpty());

    // The cards change with the batches, the names of their channels and the confirmation.
    QString signature = (m_confirmId ? *m_confirmId : QString()) + QLatin1Char('|')
                        + (m_reverting ? QLatin1Char('r') : QLatin1Char('-'))
                        + (m_canChange ? QLatin1Char('w') : QLatin1Char('-'));
    // Confirming batch 7, idle and allowed to change, gives "7|-w|7@3:TV One" for version 3 of
    // that one batch. Other fields on the card, such as the file name or the reverted mark, are
    // noticed only through the version, so a newly shown value that can change without it must be
    // added here.
    for (const epg::ImportBatch& b : batches)
        signature += QLatin1Char('|') + qstr(b.id()) + QLatin1Char('@') + QString::number(b.version())
                     + QLatin1Char(':') + channelsText(b, m_channels);
    // Keeps the cards, and with them focus and half-made clicks, when a store signals a change
    // that does not show. m_built starts empty while a signature has at least one bar, so the
    // first call gets past this.
    if (signature == m_built)
        return;
    m_built = signature;
    for (QWidget* card : std::as_const(m_cards)) {
        // It lives on until deleteLater, but is no longer a card of the list.
        card->setObjectName(QString());
        card->hide();
        // Deleted later, not at once, because refresh may have been called from a button inside
        // this very card.
        card->deleteLater();
    }
    m_cards.clear();
    // Keeps the store's order, which is also the order of the cards in the layout.
    for (const epg::ImportBatch& b : batches) {
        QWidget* card = makeCard(b);
        m_list->addWidget(card);
        m_cards.append(card);
    }
}
