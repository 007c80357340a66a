/*
 * Builds the form for one programme, binds its controls to a draft and sends the result to the
 * schedule store. The constructor fills the controls from the draft, and their callbacks write
 * back into it. Saving builds a programme from the draft, while deleting and locking send the
 * programme the sheet was opened with. All three writes go through run(), which drives the busy
 * state, shows an error and closes the sheet on success. The showing function wraps the form in a
 * sheet whose dismissal first asks about unsaved edits.
 */
#include "ui/timeline/event_sheet.h"

#include <functional>

#include <QBoxLayout>
#include <QPainter>

#include "kit/veltrum_banner.h"
#include "kit/veltrum_button.h"
#include "kit/veltrum_dialog.h"
#include "kit/veltrum_form_row.h"
#include "kit/veltrum_label.h"
#include "kit/veltrum_layout.h"
#include "kit/veltrum_overlay.h"
#include "kit/veltrum_select.h"
#include "kit/veltrum_sheet.h"
#include "kit/veltrum_switch.h"
#include "kit/veltrum_text_field.h"
#include "kit/veltrum_theme.h"
#include "state/schedule_store.h"
#include "ui/detached_task.h"
#include "ui/run_action.h"
#include "ui/widgets/confirm_bar.h"
#include "ui/widgets/fact_row.h"
#include "ui/widgets/read_only_note.h"
#include "util/labels.h"
#include "util/std_string.h"

namespace {
// Shared by text fields and other controls, so that their labels form one column.
constexpr int kLabelWidth = 150;

// The danger-tinted box that says the feed changed under a locked hand edit.
class ConflictBox : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override
    {
        const VeltrumPalette& p = VeltrumTheme::of(this);
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(veltrumWithAlpha(p.danger, 0.4), 1));
        painter.setBrush(veltrumWithAlpha(p.danger, 0.1));
        // A one pixel pen is centred on its path, so the half pixel inset keeps the border inside
        // the widget: at a width of 100 the path runs from 0.5 to 99.5.
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
    }
};

// Lets run(), which takes a task without a result, serve store calls that return one. The task is
// taken by value so that it lives in this coroutine's frame until it finishes; an exception still
// reaches the awaiter.
template <typename T>
QCoro::Task<> ignoreResult(QCoro::Task<T> task)
{
    co_await std::move(task);
}

// Gives the dismiss guard an answer of the same task type once there is no form left to ask.
QCoro::Task<bool> alwaysAgree()
{
    co_return true;
}
}  // namespace

using namespace VeltrumLayout;

// The initialisers depend on the member order in the class: m_event takes over the argument before
// m_draft reads it, and m_opened copies the finished draft. Moving a declaration there would read
// an unset member. Without a store the system clock stands in for the store's time.
EventSheet::EventSheet(ScheduleStore* store, QString channelId, std::optional<epg::Event> event,
                       std::optional<QDateTime> start, bool editable, QWidget* parent)
    : QWidget(parent)
    , m_store(store)
    , m_channelId(std::move(channelId))
    , m_event(std::move(event))
    , m_editable(editable)
    , m_draft(EventDraft::open(m_event, start, store ? store->now() : QDateTime::currentDateTimeUtc()))
    , m_opened(m_draft)
{
    // The sheet ends with the session whose store it writes to; the login screen then
    // says why.
    if (store)
        connect(store, &QObject::destroyed, this, [this] { popVeltrumRoute(this); });

    if (isOverride() && m_event->conflict()) {
        m_conflictBox = makeConflictBox();
        m_conflictBox->setObjectName(u"conflictBox"_qs);
    }

    // One bar serves both Delete and "Use the feed", since each ends in deleteEdit(); only the
    // wording depends on the conflict.
    const bool conflict = m_event && m_event->conflict();
    // Made for every sheet, even one that cannot delete, because refreshButtons() uses it without
    // a null test.
    m_confirm = new ConfirmBar(
        conflict ? tr("Remove your edit and show the feed for this slot?")
                 : tr("Delete this hand edit? The programme underneath (if any) shows again."),
        conflict ? tr("Use the feed") : tr("Delete"), [this] { deleteEdit(); },
        [this] { showDeleteConfirmation(false); }, true);
    m_confirm->setObjectName(u"confirm"_qs);
    m_confirm->hide();

    if (m_event && !isOverride() && m_editable) {
        m_layerBanner = new VeltrumBanner(
            tr("This programme comes from the %1 layer. Saving makes a hand edit over it and locks the slot.")
                .arg(labels::layerLabel(m_event->layer()).toLower()),
            VeltrumTone::accent);
        m_layerBanner->setObjectName(u"layerBanner"_qs);
    }
    if (!m_editable) {
        m_readOnlyNote = new ReadOnlyNote;
        m_readOnlyNote->setObjectName(u"readOnly"_qs);
    }

    QBoxLayout* form = Column{}.layout();
    // Start, duration and end keep one another in step as the user types.
    const TextRow texts[] = {
        {QT_TR_NOOP("Title (English)"), &EventDraft::titleEn},
        {QT_TR_NOOP("Title (Tagalog)"), &EventDraft::titleTl},
        {QT_TR_NOOP("Title (Cebuano)"), &EventDraft::titleCeb},
        {QT_TR_NOOP("Synopsis (English)"), &EventDraft::synEn, nullptr, 2},
        {QT_TR_NOOP("Synopsis (Tagalog)"), &EventDraft::synTl, nullptr, 2},
        {QT_TR_NOOP("Synopsis (Cebuano)"), &EventDraft::synCeb, nullptr, 2},
        {QT_TR_NOOP("Start"), &EventDraft::start, "2026-11-18 06:00", 1, &EventDraft::startChanged},
        {QT_TR_NOOP("Duration (minutes)"), &EventDraft::duration, nullptr, 1, &EventDraft::durationChanged},
        {QT_TR_NOOP("End"), &EventDraft::end, "2026-11-18 07:00", 1, &EventDraft::endChanged},
    };
    for (const TextRow& row : texts)
        addField(form, row);
    // The key must equal the row's source label letter for letter: value() returns null for an
    // unknown key, and the result is used at once.
    m_fields.value(QStringLiteral("Title (English)"))->setAutofocus(m_editable);

    m_genre = new VeltrumSelect(260);
    m_genre->setObjectName(u"genre"_qs);
    VeltrumSelect::Options genres;
    for (const labels::Genre& g : labels::genreOptions(m_draft.genre))
        genres.append({g.code, g.label});
    m_genre->setOptions(genres);
    m_genre->setValue(m_draft.genre);
    m_genre->setPlaceholder(tr("Choose"));
    // A read-only sheet installs no handler, so its draft cannot change through this control.
    if (m_editable)
        m_genre->setOnChanged([this](const QVariant& code) {
            m_draft.genre = code.toString();
            m_genre->setValue(code);
        });
    form->addWidget(controlRow(tr("Genre"), m_genre));

    // Season and episode stay plain text while typed; build() checks them on saving.
    const TextRow details[] = {
        {QT_TR_NOOP("Rating"), &EventDraft::rating, "PG, R-16"},
        {QT_TR_NOOP("Series"), &EventDraft::series},
        {QT_TR_NOOP("Season"), &EventDraft::season},
        {QT_TR_NOOP("Episode"), &EventDraft::episode},
    };
    for (const TextRow& row : details)
        addField(form, row);

    m_live = addSwitch(&EventDraft::live);
    m_live->setObjectName(u"live"_qs);
    form->addWidget(controlRow(tr("Live"), m_live));

    // The lock of an existing hand edit is changed by its own button, as a separate write, so here
    // it is only a fact. For anything else the switch decides the lock that save() passes to
    // create().
    if (isOverride()) {
        m_lockFact = new FactRow(tr("Lock"), m_event->locked() ? tr("Locked against feed changes") : tr("Not locked"));
        m_lockFact->setObjectName(u"lockFact"_qs);
        form->addWidget(m_lockFact);
    } else {
        m_lockSwitch = addSwitch(&EventDraft::lockNew);
        m_lockSwitch->setObjectName(u"lockNew"_qs);
        m_lockSwitch->setLabel(tr("Lock the slot"));
        VeltrumFormRow* row = controlRow(QString(), m_lockSwitch);
        row->setHelp(tr("A locked slot is not erased when the feed changes."));
        form->addWidget(row);
    }

    m_errorBanner = new VeltrumBanner(QString(), VeltrumTone::danger);
    m_errorBanner->setObjectName(u"error"_qs);
    m_errorBanner->hide();
    // Parts that do not apply to this programme are still null here. Conflict, confirmation and
    // notes stand above the form, the error below it.
    Column{Spacing{8}, m_conflictBox, m_confirm, m_layerBanner, m_readOnlyNote, form, m_errorBanner}.attachTo(this);

    // The action bar: [Delete] [Lock] ……… [Cancel] [Save]
    m_actionBar = new QWidget;
    // The sheet right-aligns its actions; the bar spans the row so Delete and Lock sit at the left.
    m_actionBar->setMinimumWidth(sheetWidth - 40);
    // These buttons get no handler yet; refreshButtons() installs it. They stay null on other
    // sheets, so each later use has to test them.
    if (m_editable && isOverride()) {
        m_delete = new VeltrumButton(tr("Delete"), {}, VeltrumButtonKind::destructive);
        m_delete->setObjectName(u"delete"_qs);
        m_lock = new VeltrumButton(m_event->locked() ? tr("Unlock") : tr("Lock"), {}, VeltrumButtonKind::secondary);
        m_lock->setObjectName(u"lock"_qs);
        m_lock->setIconRole(m_event->locked() ? VeltrumIconRole::padlockOpen : VeltrumIconRole::padlock);
    }
    // Cancel gets its handler here and refreshButtons() leaves it alone, so it keeps working while
    // a write runs.
    m_cancel = new VeltrumButton(
        m_editable ? tr("Cancel") : tr("Close"), [this] { popVeltrumRoute(this); }, VeltrumButtonKind::secondary);
    m_cancel->setObjectName(u"cancel"_qs);
    if (m_editable) {
        m_save = new VeltrumButton(isNew() ? tr("Create") : tr("Save"), {}, VeltrumButtonKind::primary);
        m_save->setObjectName(u"save"_qs);
    }
    Row{Spacing{8}, m_delete, m_lock, Stretch{}, m_cancel, m_save}.attachTo(m_actionBar);
    // Has to come after the confirmation bar and the buttons exist, since it gives them their
    // first handlers.
    refreshButtons();
}

// False for a new programme too, so callers may read m_event once this is true.
bool EventSheet::isOverride() const
{
    return m_event && ScheduleStore::isOverride(*m_event);
}

QString EventSheet::title() const
{
    if (isNew())
        return tr("New programme");
    return m_editable ? tr("Edit programme") : tr("Programme");
}

QString EventSheet::subtitle() const
{
    const QString timesNote = tr("Times are Manila time (UTC+8).");
    // A new programme has no m_event, so this return must come before the layer is read.
    if (isNew())
        return timesNote;
    const QString layer = labels::layerLabel(m_event->layer());
    if (m_event->origin().empty())
        return tr("%1 layer. %2").arg(layer, timesNote);
    // The arg() call with several values replaces all the places in one pass, so a "%1" inside the
    // origin stays as it is.
    return tr("%1 layer, %2. %3").arg(layer, qstr(m_event->origin()), timesNote);
}

void EventSheet::addField(QBoxLayout* form, const TextRow& row)
{
    // Fields are found by their source label, whatever the language shown.
    const QString label = QString::fromUtf8(row.label);
    auto field = new VeltrumTextField;
    if (row.lines > 1) {
        field->setMinLines(row.lines);
        field->setMaxLines(row.lines);
    }
    field->setText(m_draft.*row.value);
    if (row.placeholder)
        field->setPlaceholder(QString::fromUtf8(row.placeholder));
    field->setEnabled(m_editable);
    // The rows live in arrays local to the constructor, so the callback keeps a copy; a reference
    // would dangle by the time someone types.
    const TextRow bound = row;
    field->setOnChanged([this, bound](const QString& text) {
        // Rows without a handler are copied as they are and skip the time sync.
        if (!bound.typed) {
            m_draft.*bound.value = text;
            return;
        }
        (m_draft.*bound.typed)(text);
        syncTimes();
    });
    form->addWidget(new VeltrumFormRow(tr(row.label), field, kLabelWidth));
    m_fields.insert(label, field);
}

// The member pointer picks which flag of the draft the switch shows and sets. When the sheet is
// read-only no handler is installed, so the flag keeps its opening value.
VeltrumSwitch* EventSheet::addSwitch(bool EventDraft::*value)
{
    auto toggle = new VeltrumSwitch;
    toggle->setValue(m_draft.*value);
    if (m_editable)
        toggle->setOnChanged([this, value, toggle](bool on) {
            m_draft.*value = on;
            toggle->setValue(on);
        });
    return toggle;
}

VeltrumFormRow* EventSheet::controlRow(const QString& label, QWidget* control)
{
    // Controls keep their own width at the left of the row.
    return new VeltrumFormRow(label, Row{control, Stretch{}}.widget(), kLabelWidth);
}

// The headline and hint show on a read-only sheet as well, but without buttons: m_keep and
// m_useFeed then stay null. Their handlers come from refreshButtons().
QWidget* EventSheet::makeConflictBox()
{
    auto box = new ConflictBox;
    auto headline = new VeltrumLabel(tr("The feed changed under your lock since you set it."));
    headline->setColor([](const VeltrumPalette& p) { return p.danger; });
    headline->setWeight(QFont::DemiBold);
    headline->setWordWrap(true);
    auto hint = new VeltrumLabel(tr("Keep your edit and carry on, or give the slot back to the feed."),
                                 VeltrumTextRole::caption);
    hint->setWordWrap(true);
    QBoxLayout* buttons = nullptr;
    if (m_editable) {
        m_keep = new VeltrumButton(tr("Keep my edit"), {}, VeltrumButtonKind::primary);
        m_keep->setObjectName(u"keep"_qs);
        m_keep->setCompact(true);
        m_useFeed = new VeltrumButton(tr("Use the feed"), {}, VeltrumButtonKind::secondary);
        m_useFeed->setObjectName(u"useFeed"_qs);
        m_useFeed->setCompact(true);
        buttons = Column{Space{4}, Row{Spacing{8}, m_keep, m_useFeed, Stretch{}}}.layout();
    }
    Column{Margins{12, 10, 12, 10}, Spacing{4}, headline, hint, buttons}.attachTo(box);
    return box;
}

// Writes back the two times that an edit can move. Start is left out because none of the draft's
// handlers changes it except to the text just typed there. Both keys must match the labels in the
// constructor's rows.
void EventSheet::syncTimes()
{
    // Setting a field's text does not report it back as an edit.
    m_fields.value(QStringLiteral("End"))->setText(m_draft.end);
    m_fields.value(QStringLiteral("Duration (minutes)"))->setText(m_draft.duration);
}

// The one place where the write buttons get their handlers, run once at the end of construction
// and again at each change of m_busy. While busy, the others get an empty handler; Save keeps its
// own and shows the busy state, and save() itself returns early. The std::function type is spelled
// out because a lambda and nullptr have no common type in a conditional.
void EventSheet::refreshButtons()
{
    const bool idle = !m_busy;
    if (m_delete)
        m_delete->setOnPressed(idle ? std::function<void()>([this] { showDeleteConfirmation(true); }) : nullptr);
    if (m_lock)
        m_lock->setOnPressed(idle ? std::function<void()>([this] { toggleLock(); }) : nullptr);
    if (m_save) {
        m_save->setOnPressed([this] { save(false); });
        m_save->setBusy(m_busy);
    }
    // Passes acknowledge as true, which is all that sets this button apart from Save.
    if (m_keep)
        m_keep->setOnPressed(idle ? std::function<void()>([this] { save(true); }) : nullptr);
    // Giving the slot back removes the hand edit, so it asks first, just as Delete does.
    if (m_useFeed)
        m_useFeed->setOnPressed(idle ? std::function<void()>([this] { showDeleteConfirmation(true); }) : nullptr);
    m_confirm->setBusy(m_busy);
}

void EventSheet::setBusy(bool busy)
{
    m_busy = busy;
    refreshButtons();
}

// An empty text clears the error and hides the banner; run() uses this before each write.
void EventSheet::setError(const QString& text)
{
    m_error = text;
    m_errorBanner->setMessage(text);
    m_errorBanner->setVisible(!text.isEmpty());
}

void EventSheet::showDeleteConfirmation(bool shown)
{
    m_confirmShown = shown;
    m_confirm->setVisible(shown);
}

// The QPointer turns null when the store is destroyed, and disposed() covers a store that still
// exists but has ended. The null test has to come first. A false result has already put the
// message in the banner, so callers just return.
bool EventSheet::storeAvailable()
{
    if (m_store && !m_store->disposed())
        return true;
    setError(tr(sessionEnded));
    return false;
}

QCoro::Task<bool> EventSheet::confirmDiscard()
{
    if (!hasEdits())
        co_return true;
    // The sheet can be destroyed while the dialog is open. The pointer sits in the coroutine's
    // frame and is tested after the wait, so no member is touched then.
    QPointer<EventSheet> self(this);
    QList<VeltrumDialogAction<bool>> actions;
    actions.append({tr("Keep editing"), false, true});
    actions.append({tr("Discard"), true, false, true});
    auto asked = showVeltrumDialog<bool>(this, tr("Discard your changes?"),
                                         tr("What you typed in this programme will be lost."), std::move(actions));
    const std::optional<bool> discard = co_await std::move(asked);
    // Only a chosen Discard on a living sheet gives true; a dialog closed without an answer counts
    // as keep editing.
    co_return self&& discard.value_or(false);
}

// Checks, builds, then sends. A draft that breaks a rule stops here with its message and never
// reaches the store. The acknowledge flag matters only when a hand edit is updated; creating one
// passes the lock switch instead.
void EventSheet::save(bool acknowledge)
{
    // storeAvailable() comes last because it shows an error when it fails, which a press ignored
    // for being busy should not do.
    if (m_busy || !m_editable || !storeAvailable())
        return;
    // Passing m_event lets build() carry over the id and version that the update of a hand edit
    // goes out with.
    auto built = m_draft.build(m_channelId, m_event);
    if (const QString* message = std::get_if<QString>(&built)) {
        setError(*message);
        return;
    }
    epg::Event event = std::get<epg::Event>(std::move(built));
    // Only a hand edit is changed in place; anything else gets a new hand edit over its slot.
    if (isOverride())
        startDetached(run(ignoreResult(m_store->update(std::move(event), acknowledge))),
                      QStringLiteral("Saving a programme"));
    else
        startDetached(run(ignoreResult(m_store->create(std::move(event), m_draft.lockNew))),
                      QStringLiteral("Creating a programme"));
}

// Removes the programme as it was when the sheet opened; what was typed since plays no part. The
// conditions are tested here as well as by the buttons, because the method is public.
void EventSheet::deleteEdit()
{
    if (m_busy || !m_editable || !isOverride() || !storeAvailable())
        return;
    startDetached(run(m_store->remove(*m_event)), QStringLiteral("Deleting a programme"));
}

// Sends the opened programme with the opposite of its lock, without the typed fields. m_event is
// not updated afterwards, which works because run() closes the sheet on success; on failure the
// old state still holds.
void EventSheet::toggleLock()
{
    if (m_busy || !m_editable || !isOverride() || !storeAvailable())
        return;
    startDetached(run(ignoreResult(m_store->setLock(*m_event, !m_event->locked()))),
                  QStringLiteral("Locking a programme"));
}

// The shared path of every write: clear the old error, run the call with callbacks for busy, error
// and reload, then close on success.
QCoro::Task<> EventSheet::run(QCoro::Task<> call)
{
    setError({});
    ActionSteps steps;
    steps.busy = [this](bool busy) { setBusy(busy); };
    steps.show = [this](const ApiError& error) { setError(error.message()); };
    steps.subject = tr("This programme");
    // The store is tested again because this callback runs later, when the session may have ended.
    // The reload is detached, so the sheet closes without waiting for it.
    steps.reload = [this] {
        if (m_store)
            startDetached(m_store->reload(true), QStringLiteral("Reloading the schedule"));
        popVeltrumRoute(this);
    };
    QCoro::Task<std::optional<Attempt<>>> running = runAction(this, std::move(call), std::move(steps));
    const std::optional<Attempt<>> ran = co_await std::move(running);
    // Without a successful result the sheet stays open, and the typed text with it.
    if (ran && ran->ok())
        popVeltrumRoute(this);
}

// A coroutine whose channel, event and start are taken by value, so they do not depend on the
// caller's variables while the sheet is open.
QCoro::Task<> showEventSheet(QWidget* context, ScheduleStore* store, bool editable, QString channelId,
                             std::optional<epg::Event> event, std::optional<QDateTime> start)
{
    auto body = new EventSheet(store, std::move(channelId), std::move(event), start, editable);
    // Built and awaited by name: g++ 12 destroys a builder made inside the co_await twice.
    std::function<VeltrumSheet*()> build = [body] {
        // The action bar is handed over apart from the form, so the sheet lays out the two as
        // separate widgets.
        auto sheet =
            new VeltrumSheet(body->title(), body->subtitle(), body, {body->actionBar()}, EventSheet::sheetWidth);
        // Typed edits are not thrown away by a stray click or Escape.
        QPointer<EventSheet> guarded(body);
        // The guard may be called after the form is gone; the QPointer then reads null and the
        // sheet may close without a question.
        sheet->setDismissGuard([guarded] { return guarded ? guarded->confirmDiscard() : alwaysAgree(); });
        return sheet;
    };
    QCoro::Task<> shown = showVeltrumSheet(context, std::move(build));
    co_await std::move(shown);
}
