/*
 * Runs the review queue: a table of waiting revisions beside a detail pane, with accept and reject
 * for users who may change things. State lives in a few members (filter, selection, open question,
 * busy flag, last result); handlers change those and call refresh(), which brings the widgets in
 * line with them and the stores. A decision goes from accept() or the reject row into the
 * coroutine decide(), which marks the screen busy, awaits the store and puts the outcome back into
 * the same members.
 */
#include "ui/review/review_screen.h"

#include <QBoxLayout>
#include <QKeyEvent>
#include <QSet>
#include <QTimer>

#include "kit/veltrum_banner.h"
#include "kit/veltrum_button.h"
#include "kit/veltrum_empty.h"
#include "kit/veltrum_label.h"
#include "kit/veltrum_layout.h"
#include "kit/veltrum_nav_bar.h"
#include "kit/veltrum_scaffold.h"
#include "kit/veltrum_split_pane.h"
#include "kit/veltrum_table.h"
#include "kit/veltrum_table_width.h"
#include "state/app_commands.h"
#include "state/channels_store.h"
#include "state/navigation.h"
#include "state/review_store.h"
#include "state/session_controller.h"
#include "state/workspace_scope.h"
#include "ui/app_context.h"
#include "ui/detached_task.h"
#include "ui/review/diff_view.h"
#include "ui/review/reject_row.h"
#include "ui/review/review_columns.h"
#include "ui/review/review_texts.h"
#include "ui/screen_registry.h"
#include "ui/widgets/confirm_bar.h"
#include "ui/widgets/filter_bar.h"
#include "ui/widgets/read_only_note.h"
#include "ui/widgets/refresh_button.h"
#include "util/std_string.h"

using namespace VeltrumLayout;

namespace {
// Constructing this static object registers the factory for the section. The permission is read
// when the screen is created and stays fixed for that screen's life.
const ScreenRegistration registration(Section::review, [](const AppContext& context) -> QWidget* {
    return new ReviewScreen(context.stores->review(), context.stores->channels(), context.navigation, context.commands,
                            context.session->permissions().canChange(), context.session->clock());
});

// A strip under the bar for a banner or a question, inset like the rest of the screen.
QWidget* inset(QWidget* child)
{
    // The wrapper is what refresh() shows and hides, so the margins disappear together with the
    // child and leave no gap.
    return Column{Margins{12, 8, 12, 0}, child}.widget();
}
}  // namespace

ReviewScreen::ReviewScreen(ReviewStore* store, ChannelsStore* channels, Navigation* navigation, AppCommands* commands,
                           bool canChange, Clock clock, QWidget* parent)
    : QWidget(parent)
    , m_store(store)
    , m_channels(channels)
    , m_navigation(navigation)
    , m_commands(commands)
    , m_canChange(canChange)
    , m_clock(std::move(clock))
{
    m_refresh = new RefreshButton([this] { reload(); });
    m_refresh->setObjectName(u"refresh"_qs);
    QList<QWidget*> actions;
    // Both buttons exist only with the right to change, so other code may touch m_accept and
    // m_reject only behind the same check. Their handlers are left empty here and set by
    // refresh().
    if (m_canChange) {
        m_reject = new VeltrumButton(tr("Reject"), {}, VeltrumButtonKind::destructive);
        m_reject->setObjectName(u"reject"_qs);
        m_accept = new VeltrumButton(tr("Accept"), {}, VeltrumButtonKind::primary);
        m_accept->setObjectName(u"accept"_qs);
        actions << m_reject << m_accept;
    }
    actions << m_refresh;
    m_navBar = new VeltrumNavBar(tr("Review"), QString(), actions);
    m_navBar->setObjectName(u"navBar"_qs);

    m_filterLabel = new VeltrumLabel;
    m_filterLabel->setObjectName(u"filterLabel"_qs);
    m_showAll = new VeltrumButton(tr("Show all channels"), [this] { setFilter(std::nullopt); });
    m_showAll->setObjectName(u"showAll"_qs);
    m_filterBar = new FilterBar({m_filterLabel, m_showAll});
    m_filterBar->setObjectName(u"filterBar"_qs);

    m_error = new VeltrumBanner(QString(), VeltrumTone::danger);
    m_error->setObjectName(u"error"_qs);
    m_errorBox = inset(m_error);
    m_result = new VeltrumBanner(QString(), VeltrumTone::success);
    m_result->setObjectName(u"result"_qs);
    m_resultBox = inset(m_result);
    // The bar shows only when acceptQuestion() has something to ask; its confirm button then goes
    // straight to decide() without asking again.
    m_confirm = new ConfirmBar(
        QString(), tr("Accept anyway"),
        [this] { startDetached(decide(true, {}), QStringLiteral("accepting revisions")); },
        [this] { closeQuestions(); });
    m_confirm->setObjectName(u"confirm"_qs);
    m_confirmBox = inset(m_confirm);
    m_rejectRow = new RejectRow(
        [this](QString reason) {
            startDetached(decide(false, std::move(reason)), QStringLiteral("rejecting revisions"));
        },
        [this] { closeQuestions(); });
    m_rejectRow->setObjectName(u"rejectRow"_qs);

    m_table = new VeltrumTable;
    m_table->setObjectName(u"table"_qs);
    m_table->setMultiSelect(true);
    m_table->setInitialSort(QStringLiteral("created"), false);
    // The columns in the next call get no name lookup and serve for measuring only: calling the
    // cell or sort key of the channel column on them would throw std::bad_function_call.
    m_table->setOnSelectionChanged([this](QStringList keys) { select(std::move(keys)); });
    // Beside the diff the channel name keeps about 150 px and the age about 50 px.
    m_table->setMinimumWidth(veltrumTableMinimumWidth(m_table, review::revisionColumns({}, {}), 50));

    auto detailHolder = new QWidget;
    // Starts empty; the first refresh() puts either a diff view or a message into it.
    m_detailLayout = Column{}.attachTo(detailHolder);
    m_split = new VeltrumSplitPane(m_table, detailHolder, 520, 320);
    m_split->setObjectName(u"split"_qs);

    if (!m_canChange) {
        m_readOnly = Column{Margins{12, 0, 12, 8}, new ReadOnlyNote}.widget();
        m_readOnly->setObjectName(u"readOnly"_qs);
    }
    QWidget* body =
        Column{
            m_filterBar, m_errorBox, m_resultBox, m_confirmBox, m_rejectRow, Space{8}, Grow{m_split}, m_readOnly,
        }
            .widget();
    Column{new VeltrumScaffold(m_navBar, body)}.attachTo(this);

    // Must come after all widgets are built: a waiting channel id sets the filter, which runs
    // refresh() over the table, the bars and the detail pane.
    takeHandOver();
    connect(store, &BaseStore::changed, this, &ReviewScreen::refresh);
    if (channels)
        connect(channels, &BaseStore::changed, this, &ReviewScreen::refresh);
    // "Review" in a channel's detail while this screen is already shown hands over too.
    if (navigation)
        connect(navigation, &Navigation::changed, this, &ReviewScreen::takeHandOver);
    if (m_commands)
        m_commands->bind(Cmd::refresh, this, [this] { reload(); });
    refresh();
    // After the first frame: a store that has loaded before reloads without a loading state.
    QTimer::singleShot(0, this, [this] {
        if (m_store)
            startDetached(m_store->reload(m_store->loaded()), QStringLiteral("loading the review queue"));
    });
}

// Takes the channel that another screen asked to review and makes it the filter. A navigation
// change without such an id leaves the current filter alone.
void ReviewScreen::takeHandOver()
{
    if (!m_navigation || !m_navigation->reviewChannelId())
        return;
    setFilter(m_navigation->takeReviewChannelId());
}

void ReviewScreen::setFilter(std::optional<QString> channelId)
{
    m_filter = std::move(channelId);
    refresh();
}

void ReviewScreen::reload()
{
    if (m_store)
        startDetached(m_store->reload(), QStringLiteral("reloading the review queue"));
}

// Looks the id up in a map of row positions and falls back to the id itself. The snapshot is held
// in a local, so the positions and rows read here belong to the same state.
QString ReviewScreen::channelName(const QString& channelId) const
{
    if (!m_channels)
        return channelId;
    const auto snapshot = m_channels->snapshot();
    const auto at = snapshot->positions.constFind(channelId);
    return at == snapshot->positions.constEnd() ? channelId : snapshot->rows[*at].title;
}

QList<epg::Revision> ReviewScreen::shown() const
{
    if (!m_store)
        return {};
    // Without a filter this is the store's own list, shared and not copied, since QList copies
    // only on write.
    if (!m_filter)
        return m_store->revisions();
    QList<epg::Revision> out;
    // Converted once up front, so each revision costs a plain string comparison and no conversion
    // to QString.
    const std::string channel = m_filter->toStdString();
    for (const auto& revision : m_store->revisions()) {
        if (revision.channel_id() == channel)
            out << revision;
    }
    return out;
}

// Resolves the selected keys to revisions. The result is in the store's order, not the order of
// clicking, and an id that a reload has removed drops out without notice.
QList<epg::Revision> ReviewScreen::chosen() const
{
    if (!m_store || m_selected.isEmpty())
        return {};
    const QSet<QString> selected(m_selected.begin(), m_selected.end());
    QList<epg::Revision> out;
    for (const auto& revision : m_store->revisions()) {
        // The keys are decimal ids, the same form that rowKey gives the table in refreshTable().
        if (selected.contains(QString::number(revision.id())))
            out << revision;
    }
    return out;
}

void ReviewScreen::select(QStringList keys)
{
    m_selected = std::move(keys);
    m_table->setSelected(m_selected);
    // A question belongs to the revisions it was asked about, so a new selection closes it;
    // otherwise a confirmation could apply to revisions the user was never asked about.
    m_question = Question::none;
    // Choosing a revision whose diff failed to load tries it again.
    if (m_selected.size() == 1 && m_store)
        startDetached(m_store->loadDiff(m_selected.first().toLongLong()), QStringLiteral("loading a diff"));
    refresh();
}

// Accepts at once when acceptQuestion() returns nothing; otherwise it opens the confirm bar, and
// the decision waits for its button.
void ReviewScreen::accept()
{
    const QList<epg::Revision> revisions = chosen();
    if (!m_canChange || m_busy || revisions.isEmpty())
        return;
    if (review::acceptQuestion(revisions).isEmpty()) {
        // Closes a reject row that may still be open, since the accept now under way replaces it.
        m_question = Question::none;
        startDetached(decide(true, {}), QStringLiteral("accepting revisions"));
        return;
    }
    m_question = Question::accept;
    refresh();
}

void ReviewScreen::openRejectRow()
{
    if (!m_canChange || m_busy || chosen().isEmpty())
        return;
    // Opening the reject row replaces an open accept question, as m_question holds one value at a
    // time. Text typed earlier is still in the row, because only a finished decision clears it.
    m_question = Question::reject;
    refresh();
    m_rejectRow->focusReason();
}

void ReviewScreen::closeQuestions()
{
    // While a decision runs the question stays open to show its progress; decide() closes it at
    // the end.
    if (m_busy)
        return;
    m_question = Question::none;
    refresh();
}

void ReviewScreen::keyPressEvent(QKeyEvent* event)
{
    // Escape is consumed only when there is a question to close; in other cases it goes on to the
    // base class like the other keys.
    if (event->key() == Qt::Key_Escape && m_question != Question::none && !m_busy) {
        closeQuestions();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

// Carries out a decision on the current selection. The reason and the revisions live in the
// coroutine frame, so they last through the request even if the selection changes or the screen is
// destroyed meanwhile.
QCoro::Task<> ReviewScreen::decide(bool accepting, QString reason)
{
    // The screen can be destroyed during the await, so after it no member may be touched until
    // this pointer has been checked.
    QPointer<ReviewScreen> self(this);
    QPointer<ReviewStore> store = m_store;
    const QList<epg::Revision> revisions = chosen();
    if (!store || m_busy || revisions.isEmpty())
        co_return;
    // Set before the request starts, so a second call returns at the check above and the same
    // revisions are not sent twice.
    m_busy = true;
    m_accepting = accepting;
    refresh();
    auto decision = accepting ? store->accept(revisions) : store->reject(revisions, reason);
    const DecideResult result = co_await std::move(decision);
    if (!self)
        co_return;
    m_busy = false;
    m_accepting = false;
    m_question = Question::none;
    m_rejectRow->clear();
    // What failed stays selected, to be looked at and tried again once the list is fresh.
    m_selected.clear();
    // Deciding on 5, 7 and 9 with 7 failing leaves just "7" selected. This also replaces whatever
    // was selected while the request ran.
    for (const auto& [id, message] : result.failed)
        m_selected << QString::number(id);
    // Needed here because refreshTable() passes the selection on only when it rebuilds the rows,
    // which the refresh() below may skip.
    m_table->setSelected(m_selected);
    const review::DecisionMessage message = review::decisionMessage(result, accepting);
    // The result stays on screen until the next decision overwrites it; selecting or reloading
    // does not clear it.
    m_resultText = message.text;
    m_resultFailed = message.failed;
    refresh();
}

// Brings the widgets in line with the current state and can run at any time, as it starts no
// request. Without a store it returns and leaves the screen as it was.
void ReviewScreen::refresh()
{
    if (!m_store)
        return;
    const ReviewStore& store = *m_store;
    // Taken once, so labels, handlers and question text agree. While busy, an empty result does
    // not close the question: a reload may already have removed the revisions being decided, and
    // the row should stay until decide() ends.
    const QList<epg::Revision> chosen = this->chosen();
    // A reload that took every chosen revision away leaves nothing to ask about.
    if (chosen.isEmpty() && !m_busy)
        m_question = Question::none;

    if (store.loaded()) {
        // Counts the revisions left after the filter, so the subtitle matches the rows in the
        // table.
        const qsizetype count = shown().size();
        m_navBar->setSubtitle(count == 1 ? tr("1 revision waiting") : tr("%1 revisions waiting").arg(count));
    } else {
        m_navBar->setSubtitle(tr("Loading…"));
    }
    m_refresh->setLoading(store.loading());

    if (m_canChange) {
        const bool enabled = !chosen.isEmpty() && !m_busy;
        // One selected revision gives plain "Accept"; three give "Accept 3".
        const bool several = chosen.size() >= 2;
        m_accept->setLabel(several ? tr("Accept %1").arg(chosen.size()) : tr("Accept"));
        m_reject->setLabel(several ? tr("Reject %1").arg(chosen.size()) : tr("Reject"));
        // An empty function leaves the button with nothing to run when no revision is chosen or a
        // decision is under way.
        m_accept->setOnPressed(enabled ? std::function<void()>([this] { accept(); }) : std::function<void()>());
        m_reject->setOnPressed(enabled ? std::function<void()>([this] { openRejectRow(); }) : std::function<void()>());
        // Only accepting shows progress on this button; a rejection shows it in the reject row.
        m_accept->setBusy(m_busy && m_accepting);
    }

    m_filterBar->setVisible(m_filter.has_value());
    if (m_filter)
        m_filterLabel->setText(tr("Only %1").arg(channelName(*m_filter)));

    m_errorBox->setVisible(store.error().has_value());
    if (store.error())
        m_error->setMessage(store.error()->message());

    m_resultBox->setVisible(m_resultText.has_value());
    if (m_resultText) {
        m_result->setMessage(*m_resultText);
        m_result->setTone(m_resultFailed ? VeltrumTone::danger : VeltrumTone::success);
    }

    m_confirmBox->setVisible(m_question == Question::accept);
    // Worded anew on each refresh, because a reload can shrink the set of chosen revisions while
    // the question is open.
    if (m_question == Question::accept)
        m_confirm->setText(review::acceptQuestion(chosen));
    m_confirm->setBusy(m_busy);
    m_rejectRow->setVisible(m_question == Question::reject);
    m_rejectRow->setBusy(m_busy);

    refreshTable();
    refreshDetail();
}

void ReviewScreen::refreshTable()
{
    // The stores notify for more than the list (diff loads, the loading flag); the rows are
    // laid out and sorted again only when the list, the filter or the channel names changed.
    const ReviewStore& store = *m_store;
    // The address of the snapshot stands for the channel names: it is stored and compared, not
    // read through. It is null without a channels store.
    const void* names = m_channels ? m_channels->snapshot().get() : nullptr;
    // Set before the early return, because loading can finish with the list still empty; the rows
    // then count as unchanged, but the text must switch from "Loading…".
    m_table->setEmptyText(store.loaded() ? tr("Nothing is waiting for review") : tr("Loading…"));
    if (m_tableBuilt && m_shownRevisions.isSharedWith(store.revisions()) && m_shownFilter == m_filter
        && m_shownChannels == names)
        return;
    // Without this flag the first pass could be skipped: an empty store list with no filter and no
    // channels equals the initial values, and the table would get no columns.
    m_tableBuilt = true;
    // Keeping a shared copy makes the isSharedWith() test work: while it is held, a change to the
    // store's list has to detach into new storage, which the next refresh notices.
    m_shownRevisions = store.revisions();
    m_shownFilter = m_filter;
    m_shownChannels = names;

    VeltrumTableRows<epg::Revision> spec;
    // The clock is read only on a rebuild, so the ages shown date from the last change of list,
    // filter or names.
    spec.columns = review::revisionColumns([this](const QString& id) { return channelName(id); }, m_clock());
    spec.rows = shown();
    spec.rowKey = [](const epg::Revision& r) { return QString::number(r.id()); };
    m_table->setRows(std::move(spec));
    // The new rows get the selection again after they are set, so it survives a reload.
    m_table->setSelected(m_selected);
}

// The detail pane holds either a diff view or a message; this cast and the one in detailEmpty()
// tell which, and give null for the other kind or for no detail.
DiffView* ReviewScreen::diffView() const
{
    return qobject_cast<DiffView*>(m_detail);
}

VeltrumEmpty* ReviewScreen::detailEmpty() const
{
    return qobject_cast<VeltrumEmpty*>(m_detail);
}

// Keeps the existing detail widget where it still fits. A store change then does not replace the
// open diff view, which would lose its scroll position and expanded sections.
void ReviewScreen::refreshDetail()
{
    const QList<epg::Revision> chosen = this->chosen();
    if (chosen.size() == 1) {
        const epg::Revision& revision = chosen.first();
        const QString name = channelName(qstr(revision.channel_id()));
        // Another revision gets a view of its own; the same one takes its newer record.
        if (DiffView* view = diffView(); view && view->revisionId() == revision.id())
            view->setRevision(revision, name);
        else
            setDetail(new DiffView(revision, name, m_store));
        return;
    }
    const QString text = chosen.isEmpty() ? tr("Select a revision to see what it changes")
                                          : tr("%1 revisions selected").arg(chosen.size());
    // Going from two to three selected revisions changes only the text; a new widget is made only
    // when a diff view was showing.
    if (VeltrumEmpty* empty = detailEmpty())
        empty->setMessage(text);
    else
        setDetail(new VeltrumEmpty(text));
}

// Replaces the detail widget. The layout takes the new one into the holder, whose child it
// becomes; the old one is deleted later from the event loop, since it may still be handling the
// signal that led here.
void ReviewScreen::setDetail(QWidget* widget)
{
    if (m_detail) {
        // It lives on until deleteLater, but is no longer the detail.
        m_detail->setObjectName(QString());
        // Taken out and hidden at once, so the old widget does not share the pane with the new one
        // while it waits to be deleted.
        m_detailLayout->removeWidget(m_detail);
        m_detail->hide();
        m_detail->deleteLater();
    }
    m_detail = widget;
    m_detail->setObjectName(u"detail"_qs);
    m_detailLayout->addWidget(widget);
}
