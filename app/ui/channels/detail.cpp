/*
 * Shows one channel's record and lets the user change its mode or fetch its feed. The constructor
 * builds the widgets once, and refresh() rewrites their content from the members, so handlers
 * change state first and repaint after. A mode change takes two steps: chooseMode() parks the pick
 * in m_pending, then the confirm bar either starts changeMode() or drops the pick. A fetch needs
 * no confirmation and reports through the message banner. Store changes arrive through
 * storeChanged(), which takes the newest record before repainting.
 */
#include "ui/channels/detail.h"

#include <QBoxLayout>

#include "kit/veltrum_banner.h"
#include "kit/veltrum_button.h"
#include "kit/veltrum_label.h"
#include "kit/veltrum_layout.h"
#include "kit/veltrum_segmented.h"
#include "state/channels_store.h"
#include "state/navigation.h"
#include "ui/channels/channel_columns.h"
#include "ui/detached_task.h"
#include "ui/run_action.h"
#include "ui/widgets/confirm_bar.h"
#include "ui/widgets/fact_row.h"
#include "ui/widgets/flow_layout.h"
#include "ui/widgets/form_heading.h"
#include "ui/widgets/read_only_note.h"
#include "util/int64.h"
#include "util/labels.h"
#include "util/manila.h"
#include "util/std_string.h"

using namespace VeltrumLayout;

namespace channels {

namespace {
QString oneDecimal(double hours)
{
    // Fixed notation keeps the digit for whole hours too, so 24 reads "24.0". QString::number
    // writes a point whatever the locale.
    return QString::number(hours, 'f', 1);
}

// "never", else the formatted instant.
QString dateOrNever(const google::protobuf::Timestamp& ts)
{
    // A timestamp that yields no instant tests false here and reads as "never".
    const auto at = int64::instant(ts);
    return at ? manila::fmtDateTime(*at) : Detail::tr("never");
}

VeltrumButton* compactButton(const QString& label, std::function<void()> onPressed)
{
    auto button = new VeltrumButton(label, std::move(onPressed));
    button->setCompact(true);
    return button;
}
}  // namespace

QString modeExplanation(epg::ChannelMode mode)
{
    switch (mode) {
    case epg::CHANNEL_MODE_REVIEW:
        return Detail::tr("Every new revision from the feed waits for a person to accept it.");
    case epg::CHANNEL_MODE_AUTO:
        return Detail::tr("A revision that passes every check goes live by itself; one that fails waits for a "
                          "person.");
    case epg::CHANNEL_MODE_MANUAL:
        return Detail::tr("No feed. Only hand edits, CSV imports and weekly patterns.");
    // Reached by an enum value outside the three modes; refresh() then leaves the explanation
    // blank instead of showing a wrong one.
    default:
        return {};
    }
}

QString fetchMessage(const epg::Revision& revision)
{
    if (revision.id() == 0)
        return Detail::tr("The feed was fetched. Nothing changed.");
    // Each arg() fills the lowest marker left, so the calls must keep the order %1 to %5. With id
    // 12, 340 programmes, 5 added, 3 changed and 2 removed it gives "Revision 12 created: 340
    // programmes (+5 ~3 -2). ", whose last blank separates the status added below.
    QString text = Detail::tr("Revision %1 created: %2 programmes (+%3 ~%4 -%5). ")
                       .arg(revision.id())
                       .arg(revision.event_count())
                       .arg(revision.added())
                       .arg(revision.changed())
                       .arg(revision.removed());
    if (revision.status() == epg::REVISION_STATUS_PENDING)
        return text + Detail::tr("It waits in Review.");
    return text + labels::revisionStatusLabel(revision.status());
}

QString pendingText(int count)
{
    // Only exactly 1 takes the singular. 0 would read "0 revisions", but refresh() hides the
    // banner at that count.
    return count == 1 ? Detail::tr("1 revision waiting for review")
                      : Detail::tr("%1 revisions waiting for review").arg(count);
}

QString conflictText(int count)
{
    return count == 1 ? Detail::tr("1 locked programme where the feed changed")
                      : Detail::tr("%1 locked programmes where the feed changed").arg(count);
}

QString lastErrorText(const epg::ChannelHealth& channel)
{
    QString text = qstr(channel.last_error());
    // "timeout" with 3 failures becomes "timeout (3 in a row)"; with 0 failures the error stands
    // alone. The count does not depend on there being an error text, so refresh() decides by
    // last_error whether the banner shows.
    if (channel.consecutive_failures() >= 1)
        text += Detail::tr(" (%1 in a row)").arg(channel.consecutive_failures());
    return text;
}

//   16 ┌──────────────────────────────────────────┐ 16
//      │ Name (title)                             │
//      │ id (caption)                             │
//      │ [Open timeline] [Sources] [Scout] [Fetch]│
//      │ fetch result banner                      │
//      │ Mode  [Review|Auto|Manual]  explanation  │
//      │ confirmation bar / read-only note        │
//      │ Coverage facts, Feed facts               │
//      │ error, pending and conflict banners      │
//      └──────────────────────────────────────────┘
Detail::Detail(epg::ChannelHealth channel, bool canChange, ChannelsStore* store, Navigation* navigation, Clock clock,
               QWidget* parent)
    : QScrollArea(parent)
    , m_channel(std::move(channel))
    , m_canChange(canChange)
    , m_store(store)
    , m_navigation(navigation)
    , m_clock(std::move(clock))
{
    setFrameShape(QFrame::NoFrame);
    // The content follows the width of the viewport, which the switched-off horizontal scroll bar
    // relies on: long texts must wrap, since nobody could scroll sideways to them.
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    viewport()->setAutoFillBackground(false);
    auto content = new QWidget;
    content->setAutoFillBackground(false);

    m_title = new VeltrumLabel(QString(), VeltrumTextRole::title);
    m_title->setObjectName(u"title"_qs);
    m_idCaption = new VeltrumLabel(QString(), VeltrumTextRole::caption);

    // The button handlers capture this copy of the id. It stays right when m_channel is replaced,
    // because storeChanged() looks up the same id.
    const QString id = channelId();
    // The buttons wrap onto a second line when the pane is narrowed.
    auto buttonRow = new QWidget;
    auto buttons = new FlowLayout(8, 8, buttonRow);
    buttons->setContentsMargins(0, 0, 0, 0);
    m_openTimeline = new VeltrumButton(tr("Open timeline"), [this, id] { m_navigation->go(Section::timeline, id); });
    m_openTimeline->setObjectName(u"openTimeline"_qs);
    m_sources = new VeltrumButton(tr("Sources"), [this, id] { m_navigation->go(Section::sources, id); });
    m_sources->setObjectName(u"sources"_qs);
    m_scout = new VeltrumButton(tr("Scout"), [this, id] { m_navigation->goScout({id}); });
    m_scout->setObjectName(u"scout"_qs);
    buttons->addWidget(m_openTimeline);
    buttons->addWidget(m_sources);
    buttons->addWidget(m_scout);
    // For a reader m_fetch stays null, so code that uses it must test it first, as refresh() does.
    if (m_canChange) {
        m_fetch = new VeltrumButton(tr("Fetch now"),
                                    [this] { startDetached(fetchNow(), QStringLiteral("fetching a feed")); });
        m_fetch->setObjectName(u"fetch"_qs);
        buttons->addWidget(m_fetch);
    }

    m_messageBanner = new VeltrumBanner(QString());
    m_messageBanner->setObjectName(u"message"_qs);

    m_mode = new VeltrumSegmented;
    m_mode->setObjectName(u"mode"_qs);
    m_mode->setAccessibleName(tr("Mode"));
    m_mode->setSegments({{int(epg::CHANNEL_MODE_REVIEW), tr("Review")},
                         {int(epg::CHANNEL_MODE_AUTO), tr("Auto")},
                         {int(epg::CHANNEL_MODE_MANUAL), tr("Manual")}});
    m_explanation = new VeltrumLabel(QString(), VeltrumTextRole::caption);
    m_explanation->setObjectName(u"explanation"_qs);
    m_explanation->setWordWrap(true);

    // The first handler confirms and the second cancels. Cancelling drops the pick, and refresh()
    // then puts the control back on the stored mode and hides the bar.
    m_confirm = new ConfirmBar(
        QString(), tr("Change mode"),
        [this] { startDetached(changeMode(), QStringLiteral("changing a channel's mode")); },
        [this] {
            m_pending.reset();
            refresh();
        });
    m_confirm->setObjectName(u"confirm"_qs);
    // m_readOnly is null for those who may change the guide and is handed to the Column below as
    // it is.
    if (!m_canChange) {
        m_readOnly = new ReadOnlyNote;
        m_readOnly->setObjectName(u"readOnly"_qs);
    }

    QBoxLayout* coverage = Column{Spacing{6}}.layout();
    // These labels are also the keys by which setFact() finds the rows, so a label here and its
    // use in refresh() must be the same text.
    for (const QString& label : {tr("On air now"), tr("Next 24 hours"), tr("Next 7 days")})
        addFact(coverage, label);
    QBoxLayout* feed = Column{Spacing{6}}.layout();
    for (const QString& label :
         {tr("Source"), tr("Primary source"), tr("Job"), tr("Last fetch"), tr("Last success"), tr("Last published")})
        addFact(feed, label);

    m_errorBanner = new VeltrumBanner(QString(), VeltrumTone::danger);
    m_errorBanner->setObjectName(u"error"_qs);
    m_pendingBanner = new VeltrumBanner(QString(), VeltrumTone::accent,
                                        compactButton(tr("Review"), [this, id] { m_navigation->goReview(id); }));
    m_pendingBanner->setObjectName(u"pending"_qs);
    m_conflictBanner =
        new VeltrumBanner(QString(), VeltrumTone::warning,
                          compactButton(tr("Open timeline"), [this, id] { m_navigation->go(Section::timeline, id); }));
    m_conflictBanner->setObjectName(u"conflict"_qs);
    Column{
        Margins{16},
        Spacing{6},
        m_title,
        m_idCaption,
        Space{6},
        buttonRow,
        Space{6},
        m_messageBanner,
        new FormHeading(tr("Mode")),
        Align{m_mode, Qt::AlignLeft},
        m_explanation,
        m_confirm,
        m_readOnly,
        new FormHeading(tr("Coverage")),
        coverage,
        new FormHeading(tr("Feed")),
        feed,
        Space{10},
        m_errorBanner,
        m_pendingBanner,
        m_conflictBanner,
        Stretch{},
    }
        .attachTo(content);
    setWidget(content);
    content->setAutoFillBackground(false);  // setWidget turned it on; the pane shows the screen's background

    // Connected with this pane as the receiver, so Qt drops the connection when the pane is
    // destroyed.
    if (store)
        connect(store, &BaseStore::changed, this, &Detail::storeChanged);
    // Must come last: it writes to the widgets and fact rows made above, and it hides the banners
    // and the confirm bar that have nothing to show yet.
    refresh();
}

FactRow* Detail::addFact(QBoxLayout* facts, const QString& label)
{
    auto row = new FactRow(label, QString());
    facts->addWidget(row);
    // A label added twice would replace the map entry, while the first row would stay in the
    // layout and no longer be updated.
    m_facts.insert(label, row);
    return row;
}

void Detail::setFact(const QString& label, const QString& value)
{
    // The label must have gone through addFact() before; the map gives null for an unknown one,
    // and the result is used without a test.
    m_facts.value(label)->setValue(value);
}

QString Detail::channelId() const
{
    return qstr(m_channel.id());
}

void Detail::storeChanged()
{
    // A channel that left the store keeps its last record here; the screen replaces the pane.
    if (m_store) {
        // The lookup is by the id already held, so the pane can get a newer record but never
        // another channel's.
        if (auto newest = m_store->byId(channelId()))
            m_channel = std::move(*newest);
    }
    // Needed even when the record is the same, because the Fetch button's busy state is read from
    // the store and not from the record.
    refresh();
}

void Detail::chooseMode(epg::ChannelMode mode)
{
    // This method is public, so it checks for itself, although refresh() also takes the handler
    // off the control in both cases.
    if (!m_canChange || m_busy)
        return;
    // Picking the stored mode again withdraws the change. With Review stored, picking Auto opens
    // the confirm bar and picking Review closes it.
    if (mode == m_channel.mode())
        m_pending.reset();
    else
        m_pending = mode;
    refresh();
}

void Detail::refresh()
{
    const QString name = labels::nameOrId(m_channel.name(), m_channel.id());
    m_title->setText(name);
    m_idCaption->setText(channelId());

    // Busy comes from the store's set of running fetches, so a pane made anew during a fetch of
    // its channel shows it too.
    if (m_fetch)
        m_fetch->setBusy(m_store && m_store->fetching().contains(channelId()));

    m_messageBanner->setVisible(m_message.has_value());
    if (m_message) {
        m_messageBanner->setMessage(*m_message);
        m_messageBanner->setTone(m_messageIsError ? VeltrumTone::danger : VeltrumTone::success);
    }

    // The stored record reached the mode being confirmed (another client set it): there is
    // nothing left to confirm.
    if (m_pending && *m_pending == m_channel.mode() && !m_busy)
        m_pending.reset();
    // The pick wins over the stored mode until it is confirmed or dropped. With Auto stored and
    // Manual picked, the control and the explanation both show Manual, while the bar asks about
    // the change from Auto to Manual.
    const epg::ChannelMode shown = m_pending.value_or(m_channel.mode());
    m_mode->setValue(int(shown));
    // Set on each refresh because m_busy changes. With the empty handler a pick during a running
    // change, or by a reader, starts nothing.
    if (m_canChange && !m_busy)
        m_mode->setOnChanged([this](const QVariant& value) { chooseMode(epg::ChannelMode(value.toInt())); });
    else
        m_mode->setOnChanged({});
    m_explanation->setText(modeExplanation(shown));

    m_confirm->setVisible(m_pending.has_value());
    if (m_pending) {
        // The three texts go into one arg() call, which replaces all markers in a single pass, so
        // a channel name containing "%2" is left as it is.
        m_confirm->setText(tr("Change %1 from %2 to %3?")
                               .arg(name, labels::modeLabel(m_channel.mode()), labels::modeLabel(*m_pending)));
    }
    m_confirm->setBusy(m_busy);

    const double now = m_channel.hours_covered_now();
    // Zero or less means nothing is on air now. 5.5 reads "5.5 h contiguous".
    setFact(tr("On air now"), now > 0 ? tr("%1 h contiguous").arg(oneDecimal(now)) : tr("nothing"));
    setFact(tr("Next 24 hours"), tr("%1 of 24 h").arg(oneDecimal(m_channel.hours_covered24h())));
    // 7 days of 24 hours make the 168.
    setFact(tr("Next 7 days"), tr("%1 of 168 h").arg(oneDecimal(m_channel.hours_covered7d())));

    setFact(tr("Source"), labels::sourceStateLabel(m_channel.source_state()));
    const QString primary = qstr(m_channel.primary_source_id());
    setFact(tr("Primary source"), primary.isEmpty() ? QStringLiteral("-") : primary);
    setFact(tr("Job"), qstr(m_channel.job_state()));
    const auto fetched = int64::instant(m_channel.last_fetch_at());
    // The age is measured when refresh() runs, so it does not advance by itself between repaints.
    setFact(tr("Last fetch"), fetched
                                  ? tr("%1 (%2)").arg(manila::fmtDateTime(*fetched), manila::fmtAgo(fetched, m_clock()))
                                  : tr("never"));
    setFact(tr("Last success"), dateOrNever(m_channel.last_success_at()));
    setFact(tr("Last published"), dateOrNever(m_channel.last_published_at()));

    // Visibility follows the record alone. The texts are set for hidden banners as well, which is
    // harmless, since the next refresh() writes them again.
    m_errorBanner->setVisible(!m_channel.last_error().empty());
    m_errorBanner->setMessage(lastErrorText(m_channel));
    m_pendingBanner->setVisible(m_channel.pending_revisions() > 0);
    m_pendingBanner->setMessage(pendingText(m_channel.pending_revisions()));
    m_conflictBanner->setVisible(m_channel.conflicts() > 0);
    m_conflictBanner->setMessage(conflictText(m_channel.conflicts()));
}

QCoro::Task<> Detail::changeMode()
{
    QPointer<ChannelsStore> store = m_store;
    // Without a pick there is nothing to send, and m_busy stops a second press from sending the
    // change twice.
    if (!m_pending || m_busy || !store)
        co_return;
    ActionSteps steps;
    // While m_busy is set, refresh() keeps m_pending even if the store already delivers the new
    // mode, so the confirm bar stays up until the request ends.
    steps.busy = [this](bool busy) {
        m_busy = busy;
        refresh();
    };
    steps.subject = tr("This channel");
    // Captures the store pointer and not the pane, so it touches no member, and it does nothing
    // once the store is gone.
    steps.reload = [store] {
        if (store)
            startDetached(store->reload(), QStringLiteral("reloading the channels"));
    };
    QCoro::Task<std::optional<Attempt<epg::ChannelHealth>>> changing =
        runAction(this, store->setMode(m_channel, *m_pending), std::move(steps));
    const std::optional<Attempt<epg::ChannelHealth>> changed = co_await std::move(changing);
    if (!changed)
        co_return;
    // Any attempt that came back closes the confirm bar, whether or not it holds a value. The
    // control then shows the mode in m_channel.
    m_pending.reset();
    refresh();
}

QCoro::Task<> Detail::fetchNow()
{
    QPointer<ChannelsStore> store = m_store;
    if (!store)
        co_return;
    // The result of an earlier fetch is cleared and repainted away first, so it cannot be taken
    // for the outcome of this one.
    m_message.reset();
    m_messageIsError = false;
    refresh();
    ActionSteps steps;
    // Only records the error; the refresh() at the end of this coroutine paints it in the danger
    // tone.
    steps.show = [this](const ApiError& error) {
        m_message = error.message();
        m_messageIsError = true;
    };
    QCoro::Task<std::optional<Attempt<epg::Revision>>> fetching =
        runAction(this, store->fetchNow(channelId()), std::move(steps));
    const std::optional<Attempt<epg::Revision>> fetched = co_await std::move(fetching);
    if (!fetched)
        co_return;
    // Without a value m_message is left alone, which keeps an error recorded by steps.show.
    if (fetched->value)
        m_message = fetchMessage(*fetched->value);
    refresh();
}

}  // namespace channels
