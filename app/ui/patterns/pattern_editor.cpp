/*
 * Edits one weekly pattern of a channel: its label, zone and dates, its rules and its exceptions,
 * with a preview of one week. The cards report each edit into m_rules and m_exceptions, and
 * draft() puts these and the text fields together into a pattern. The problem list, the preview,
 * the check for unsaved edits and the save all work from draft(). Code that changes state ends in
 * refresh(), which brings the widgets in line. Saving and deleting run as detached tasks that
 * report through setBusy().
 */
#include "ui/patterns/pattern_editor.h"

#include <QKeyEvent>
#include <QBoxLayout>
#include <QScrollArea>

#include <google/protobuf/util/message_differencer.h>

#include "kit/veltrum_banner.h"
#include "kit/veltrum_button.h"
#include "kit/veltrum_form_row.h"
#include "kit/veltrum_label.h"
#include "kit/veltrum_layout.h"
#include "kit/veltrum_text_field.h"
#include "state/patterns_store.h"
#include "ui/detached_task.h"
#include "ui/patterns/exception_card.h"
#include "ui/patterns/rule_card.h"
#include "ui/patterns/week_preview.h"
#include "ui/run_action.h"
#include "ui/widgets/confirm_bar.h"
#include "ui/widgets/form_heading.h"
#include "ui/widgets/read_only_note.h"
#include "util/manila.h"
#include "util/pattern_expand.h"
#include "util/std_string.h"

using namespace VeltrumLayout;

namespace {
constexpr int kLabelWidth = 110;
// 604800 seconds. Manila has no daylight saving time, so a step of this length lands on the same
// weekday and wall-clock time.
constexpr qint64 kWeekSecs = 7 * 24 * 3600;
const QString kDefaultZone = QStringLiteral("Asia/Manila");

VeltrumTextField* textField(const QString& text, const QString& placeholder, bool enabled)
{
    auto field = new VeltrumTextField;
    field->setText(text);
    field->setPlaceholder(placeholder);
    field->setEnabled(enabled);
    return field;
}

// Buttons at the left of their own row; none when the first is absent.
QWidget* leftAligned(QWidget* first, QWidget* second = nullptr, QWidget* third = nullptr)
{
    // A read-only editor has no buttons to pass, so null stands for a row that is left out.
    return first ? Row{Spacing{8}, first, second, third, Stretch{}}.widget() : nullptr;
}
}  // namespace

PatternEditor::PatternEditor(PatternsStore* store, QString channelId, std::optional<epg::Pattern> pattern,
                             bool canChange, QDateTime now, QWidget* parent)
    : QWidget(parent)
    , m_store(store)
    , m_channelId(std::move(channelId))
    , m_pattern(std::move(pattern))
    , m_canChange(canChange)
    , m_weekStart(manila::manilaWeekStart(now))
{
    const epg::Pattern initial = m_pattern.value_or(epg::Pattern());
    m_label = textField(qstr(initial.label()), tr("Regular week"), canChange);
    m_timezone = textField(initial.timezone().empty() ? kDefaultZone : qstr(initial.timezone()), QString(), canChange);
    m_validFrom = textField(qstr(initial.valid_from()), tr("from"), canChange);
    m_validTo = textField(qstr(initial.valid_to()), tr("to"), canChange);
    m_label->setObjectName(u"label"_qs);
    m_timezone->setObjectName(u"timezone"_qs);
    m_validFrom->setObjectName(u"validFrom"_qs);
    m_validTo->setObjectName(u"validTo"_qs);
    // refresh() uses widgets that are created further down, so nothing may trigger it until the
    // constructor reaches its own call at the end.
    for (VeltrumTextField* f : {m_label, m_timezone, m_validFrom, m_validTo})
        f->setOnChanged([this](const QString&) { refresh(); });

    auto zoneRow = new VeltrumFormRow(tr("Time zone"), m_timezone, kLabelWidth);
    zoneRow->setHelp(tr("Times of the rules are read in this zone (an IANA name)."));
    auto validRow = new VeltrumFormRow(tr("Valid"), Row{Spacing{8}, m_validFrom, m_validTo}.widget(), kLabelWidth);
    validRow->setHelp(tr("Optional first and last date, like 2026-11-01."));

    m_noRules = new VeltrumLabel(tr("No rules yet."), VeltrumTextRole::caption);
    m_ruleList = Column{Spacing{8}}.layout();
    auto exceptionsCaption = new VeltrumLabel(tr("A date listed here loses every rule of this pattern. Give it a "
                                                 "replacement programme, or leave it as a day off."),
                                              VeltrumTextRole::caption);
    exceptionsCaption->setWordWrap(true);
    m_exceptionList = Column{Spacing{8}}.layout();
    m_problemsBanner = new VeltrumBanner(QString(), VeltrumTone::warning);
    m_problemsBanner->setObjectName(u"problems"_qs);
    m_saveErrorBanner = new VeltrumBanner(QString(), VeltrumTone::danger);
    m_saveErrorBanner->setObjectName(u"saveError"_qs);
    if (canChange) {
        m_addRule = new VeltrumButton(tr("Add a rule"), [this] { addRule(); });
        m_addRule->setObjectName(u"addRule"_qs);
        m_addRule->setIconRole(VeltrumIconRole::plus);
        m_addException = new VeltrumButton(tr("Add an exception"), [this] { addException(); });
        m_addException->setObjectName(u"addException"_qs);
        m_addException->setIconRole(VeltrumIconRole::plus);
        // A new pattern has nothing stored to delete, so it gets neither the button nor the
        // confirmation.
        if (m_pattern) {
            m_confirm = new ConfirmBar(
                tr("Delete this pattern? The programmes it makes leave the guide."), tr("Delete"),
                [this] { startDetached(runDelete(), QStringLiteral("Deleting a weekly pattern")); },
                [this] { showDeleteConfirmation(false); }, true);
            m_confirm->setObjectName(u"confirm"_qs);
            // Created without a handler; refresh() sets one that depends on whether an action is
            // running.
            m_delete = new VeltrumButton(tr("Delete"), {}, VeltrumButtonKind::destructive);
            m_delete->setObjectName(u"delete"_qs);
        }
        m_save = new VeltrumButton(
            isNew() ? tr("Create pattern") : tr("Save"), [this] { save(); }, VeltrumButtonKind::primary);
        m_save->setObjectName(u"save"_qs);
    } else {
        m_readOnlyNote = new ReadOnlyNote;
        m_readOnlyNote->setObjectName(u"readOnly"_qs);
    }
    m_previousWeek = new VeltrumButton(tr("Previous week"), [this] { moveWeek(-1); });
    m_previousWeek->setObjectName(u"previousWeek"_qs);
    m_previousWeek->setIconRole(VeltrumIconRole::chevronLeft);
    m_nextWeek = new VeltrumButton(tr("Next week"), [this] { moveWeek(1); });
    m_nextWeek->setObjectName(u"nextWeek"_qs);
    m_nextWeek->setIconRole(VeltrumIconRole::chevronRight);
    m_weekCaption = new VeltrumLabel(QString(), VeltrumTextRole::caption);
    m_weekCaption->setObjectName(u"weekCaption"_qs);
    m_preview = new WeekPreview;
    m_preview->setObjectName(u"weekPreview"_qs);

    QWidget* content =
        Column{
            Margins{20, 16, 20, 20},
            Spacing{8},
            new VeltrumFormRow(tr("Label"), m_label, kLabelWidth),
            zoneRow,
            validRow,
            new FormHeading(tr("Rules")),
            m_noRules,
            m_ruleList,
            leftAligned(m_addRule),
            new FormHeading(tr("Exceptions by date")),
            exceptionsCaption,
            m_exceptionList,
            leftAligned(m_addException),
            Space{8},
            m_problemsBanner,
            m_saveErrorBanner,
            m_confirm,
            leftAligned(m_save, m_delete),
            m_readOnlyNote,
            new FormHeading(tr("Preview")),
            leftAligned(m_previousWeek, m_nextWeek, m_weekCaption),
            m_preview,
            Stretch{},
        }
            .widget();

    // The append functions do not refresh, unlike addRule() and addException(), so loading many
    // rows costs one refresh() at the end.
    for (const epg::PatternRule& rule : initial.rules())
        appendRule(rule);
    for (const epg::PatternException& exception : initial.exceptions())
        appendException(qstr(exception.date()),
                        exception.has_replacement() ? std::optional(exception.replacement()) : std::nullopt);
    // Reaches the text fields that exist by now. Cards added later are covered by the call in
    // appendRule() and appendException().
    submitOnReturn(content);

    auto scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setWidget(content);
    scroll->viewport()->setAutoFillBackground(false);
    // Must follow setWidget(), which turns this property on for the widget it is given.
    content->setAutoFillBackground(false);
    Column{scroll}.attachTo(this);
    // Taken from draft() and not from the pattern passed in, because draft() trims texts and fills
    // in a blank zone. A stored pattern with zone "" would otherwise count as edited as soon as it
    // is opened.
    m_opened = draft();
    refresh();
}

bool PatternEditor::hasUnsavedEdits() const
{
    // Compares contents, so typing something and undoing it, or adding a rule and removing it
    // again, leaves no unsaved edit.
    return m_canChange && !google::protobuf::util::MessageDifferencer::Equals(draft(), m_opened);
}

void PatternEditor::keyPressEvent(QKeyEvent* event)
{
    // Without a handler the key goes on to the base class, which lets a parent widget deal with
    // it.
    if (event->key() == Qt::Key_Escape && m_onEscape) {
        m_onEscape();
        return;
    }
    QWidget::keyPressEvent(event);
}

epg::Pattern PatternEditor::draft() const
{
    epg::Pattern p;
    p.set_channel_id(m_channelId.toStdString());
    p.set_label(m_label->text().trimmed().toStdString());
    const QString zone = m_timezone->text().trimmed();
    // A cleared zone field means the default zone, the same one the constructor shows for a
    // pattern without a zone.
    p.set_timezone((zone.isEmpty() ? kDefaultZone : zone).toStdString());
    p.set_valid_from(m_validFrom->text().trimmed().toStdString());
    p.set_valid_to(m_validTo->text().trimmed().toStdString());
    // The id and version are those the editor was opened with, so the save names the version it is
    // based on. A new pattern carries neither.
    if (m_pattern) {
        p.set_id(m_pattern->id());
        p.set_version(m_pattern->version());
    }
    for (const RuleItem& item : m_rules)
        *p.add_rules() = item.rule;
    for (const ExItem& item : m_exceptions) {
        epg::PatternException* exception = p.add_exceptions();
        exception->set_date(item.date.toStdString());
        // Calling mutable_replacement() would already mark the field as present, so it is left
        // alone for a day off; the constructor tells the two apart with has_replacement().
        if (item.replacement)
            *exception->mutable_replacement() = *item.replacement;
    }
    return p;
}

QStringList PatternEditor::problems() const
{
    QStringList problems = validatePattern(draft());
    for (const VeltrumTextField* field : {m_validFrom, m_validTo}) {
        const QString text = field->text().trimmed();
        // Both dates are optional, so a blank one is no problem; other text has to parse as a
        // date.
        if (!text.isEmpty() && !manila::parseManilaDate(text))
            problems.append(tr("\"%1\" is not a date (use 2026-12-25).").arg(text));
    }
    return problems;
}

void PatternEditor::submitOnReturn(QWidget* fields)
{
    if (!m_canChange)
        return;
    for (VeltrumTextField* field : fields->findChildren<VeltrumTextField*>())
        field->setOnSubmitted([this](const QString&) { save(); });
}

void PatternEditor::appendRule(epg::PatternRule rule)
{
    auto card = new RuleCard(rule, m_canChange);
    card->setObjectName(u"rule"_qs);
    // The rule is moved here after the card was built from it; the other way round the card would
    // get an emptied rule. The card pointer serves as the key of the entry, since indexes shift
    // when a rule is removed.
    m_rules.append({std::move(rule), card});
    card->setOnChanged([this, card](const epg::PatternRule& next) {
        for (RuleItem& item : m_rules)
            if (item.card == card)
                item.rule = next;
        refresh();
    });
    if (m_canChange)
        card->setOnRemove([this, card] {
            // A card is in the list once, so the loop finds no second match when it goes on after
            // the removal.
            for (int i = 0; i < m_rules.size(); ++i)
                if (m_rules.at(i).card == card)
                    removeRule(i);
        });
    submitOnReturn(card);
    m_ruleList->addWidget(card);
}

void PatternEditor::appendException(QString date, std::optional<epg::PatternRule> replacement)
{
    auto card = new ExceptionCard(date, replacement, m_canChange);
    card->setObjectName(u"exception"_qs);
    // As with rules, the card is built first and the values are moved into the list afterwards.
    m_exceptions.append({std::move(date), std::move(replacement), card});
    card->setOnChanged([this, card](const QString& typed, const std::optional<epg::PatternRule>& next) {
        for (ExItem& item : m_exceptions) {
            if (item.card == card) {
                // The date is stored as typed, so the draft can hold an unfinished one between
                // keystrokes.
                item.date = typed;
                item.replacement = next;
            }
        }
        refresh();
    });
    if (m_canChange)
        card->setOnRemove([this, card] {
            for (int i = 0; i < m_exceptions.size(); ++i)
                if (m_exceptions.at(i).card == card)
                    removeException(i);
        });
    submitOnReturn(card);
    m_exceptionList->addWidget(card);
}

void PatternEditor::addRule()
{
    if (!m_canChange)
        return;
    epg::PatternRule rule;
    // A new rule starts filled in, with days 1 to 5, 06:00 and 60 minutes, so the preview has
    // something to work with at once.
    for (int day = 1; day <= 5; ++day)
        rule.add_days_of_week(day);
    rule.set_start("06:00");
    rule.set_duration_minutes(60);
    appendRule(std::move(rule));
    refresh();
}

void PatternEditor::addException()
{
    if (!m_canChange)
        return;
    // No date and no replacement: the new card starts as a day off whose date is still to be
    // typed.
    appendException(QString(), std::nullopt);
    refresh();
}

void PatternEditor::removeRule(int index)
{
    if (index < 0 || index >= m_rules.size())
        return;
    // The card's own delete button may be the caller: delete it from the event loop.
    RuleCard* card = m_rules.takeAt(index).card;
    // It lives on until deleteLater, but is no longer a card of the list.
    card->setObjectName(QString());
    // The card stays in the layout until it is deleted, and hiding it closes the gap at once.
    card->hide();
    card->deleteLater();
    refresh();
}

void PatternEditor::removeException(int index)
{
    if (index < 0 || index >= m_exceptions.size())
        return;
    // The entry leaves the list before refresh(), so the draft and the preview no longer contain
    // it. The card itself is deleted later, as in removeRule(), because its own button may have
    // made this call.
    ExceptionCard* card = m_exceptions.takeAt(index).card;
    card->setObjectName(QString());
    card->hide();
    card->deleteLater();
    refresh();
}

void PatternEditor::moveWeek(int weeks)
{
    // Moves the preview alone; the draft does not depend on the week. For the previous week, -1 *
    // 604800 seconds are added.
    m_weekStart = m_weekStart.addSecs(weeks * kWeekSecs);
    refresh();
}

void PatternEditor::showDeleteConfirmation(bool shown)
{
    // A request to open is ignored for a new pattern or a read-only editor, which have no
    // confirmation bar.
    m_confirmOpen = shown && m_pattern && m_canChange;
    refresh();
}

void PatternEditor::setBusy(bool busy)
{
    m_busy = busy;
    refresh();
}

void PatternEditor::refresh()
{
    const epg::Pattern current = draft();
    const QStringList found = problems();

    // Numbers follow the position in the list: when rule 2 of 3 is removed, the old rule 3 becomes
    // rule 2.
    for (int i = 0; i < m_rules.size(); ++i)
        m_rules.at(i).card->setNumber(i + 1);
    m_noRules->setVisible(m_rules.isEmpty());

    // Shows at most the first three problems; the rest move up as those are solved.
    m_problemsBanner->setMessage(found.mid(0, 3).join(QStringLiteral("  ")));
    m_problemsBanner->setVisible(m_canChange && !found.isEmpty());
    m_saveErrorBanner->setMessage(m_saveError);
    m_saveErrorBanner->setVisible(!m_saveError.isEmpty());
    if (m_confirm) {
        m_confirm->setVisible(m_confirmOpen);
        m_confirm->setBusy(m_busy);
    }
    // A busy state with the confirmation open belongs to the delete, which the bar shows itself,
    // so the Save button does not show it too.
    if (m_save)
        m_save->setBusy(m_busy && !m_confirmOpen);
    // While an action runs the button has no handler, so the confirmation cannot be opened from
    // it.
    if (m_delete)
        m_delete->setOnPressed(m_busy ? std::function<void()>() : [this] { showDeleteConfirmation(true); });

    m_weekCaption->setText(tr("Week of %1").arg(manila::fmtDayShort(m_weekStart)));
    const QDateTime wall = manila::toManila(m_weekStart);
    // Expands the current draft, not the stored pattern, so edits show in the preview before they
    // are saved.
    m_preview->setDays(previewDays(expandPattern(current, wall), wall));
}

void PatternEditor::save()
{
    // Return in a text field also leads here, so a second press during a running action has to be
    // turned away.
    if (!m_canChange || m_busy || !m_store)
        return;
    const QStringList found = problems();
    if (!found.isEmpty()) {
        // The first problem goes to the error banner and the store is not called.
        m_saveError = found.first();
        refresh();
        return;
    }
    // The draft is built at this moment; typing that follows while the save runs is not part of
    // it.
    startDetached(runSave(draft()), QStringLiteral("Saving a weekly pattern"));
}

ActionSteps PatternEditor::actionSteps(bool reloadOnConflict)
{
    ActionSteps steps;
    steps.busy = [this](bool busy) { setBusy(busy); };
    steps.subject = tr("This pattern");
    // Saving asks for a reload on a conflict, deleting does not.
    if (reloadOnConflict) {
        // The reload brings the newer version, and with it a fresh editor.
        steps.reload = [store = m_store] {
            // The lambda holds the store and not the editor, so the reload does not depend on this
            // widget.
            if (store)
                startDetached(store->reload(), QStringLiteral("Reloading the weekly patterns"));
        };
    }
    return steps;
}

QCoro::Task<> PatternEditor::runSave(epg::Pattern draft)
{
    // Drops the message of an earlier attempt; the banner follows at the next refresh().
    m_saveError.clear();
    QCoro::Task<std::optional<Attempt<epg::Pattern>>> saving =
        runAction(this, m_store->save(std::move(draft)), actionSteps(true));
    const std::optional<Attempt<epg::Pattern>> saved = co_await std::move(saving);
    if (saved && saved->ok() && m_onSaved)
        m_onSaved(*saved->value);
}

QCoro::Task<> PatternEditor::runDelete()
{
    // The confirmation bar starts this task directly, without a check like the one in save(), so
    // the checks are made here.
    if (m_busy || !m_pattern || !m_store)
        co_return;
    // Deletes the pattern as it was opened; unsaved edits in the fields play no part.
    QCoro::Task<std::optional<Attempt<>>> removing = runAction(this, m_store->remove(*m_pattern), actionSteps(false));
    const std::optional<Attempt<>> removed = co_await std::move(removing);
    // Without a result the task ends before it touches a member or calls a handler.
    if (!removed)
        co_return;
    // The confirmation closes after a failed delete as well, so another try starts from the Delete
    // button.
    m_confirmOpen = false;
    refresh();
    // The handler runs as the last step, after refresh(), and no member is used once it returns.
    if (removed->ok() && m_onDeleted)
        m_onDeleted();
}
