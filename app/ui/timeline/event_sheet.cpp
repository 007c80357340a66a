#include "ui/timeline/event_sheet.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include "kit/veltrum_banner.h"
#include "kit/veltrum_button.h"
#include "kit/veltrum_form_row.h"
#include "kit/veltrum_label.h"
#include "kit/veltrum_overlay.h"
#include "kit/veltrum_select.h"
#include "kit/veltrum_sheet.h"
#include "kit/veltrum_switch.h"
#include "kit/veltrum_text_field.h"
#include "kit/veltrum_theme.h"
#include "state/schedule_store.h"
#include "ui/detached_task.h"
#include "ui/widgets/confirm_bar.h"
#include "ui/widgets/error_dialogs.h"
#include "ui/widgets/fact_row.h"
#include "ui/widgets/read_only_note.h"
#include "util/labels.h"

namespace {
constexpr int kLabelWidth = 150;
const QString kTimesNote = QStringLiteral("Times are Manila time (UTC+8).");
const QString kSubject = QStringLiteral("This programme");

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
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
    }
};

template <typename T>
QCoro::Task<> ignoreResult(QCoro::Task<T> task)
{
    co_await std::move(task);
}
}  // namespace

EventSheet::EventSheet(ScheduleStore* store, QString channelId, std::optional<epg::Event> event,
                       std::optional<QDateTime> start, bool editable, QWidget* parent)
    : QWidget(parent)
    , m_store(store)
    , m_channelId(std::move(channelId))
    , m_event(std::move(event))
    , m_editable(editable)
    , m_draft(EventDraft::open(m_event, start, store ? store->now() : QDateTime::currentDateTimeUtc()))
{
    auto column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);

    if (isOverride() && m_event->conflict()) {
        m_conflictBox = makeConflictBox();
        column->addWidget(m_conflictBox);
    }

    const bool conflict = m_event && m_event->conflict();
    m_confirm = new ConfirmBar(
        conflict ? QStringLiteral("Remove your edit and show the feed for this slot?")
                 : QStringLiteral("Delete this hand edit? The programme underneath (if any) shows again."),
        conflict ? QStringLiteral("Use the feed") : QStringLiteral("Delete"), [this] { deleteEdit(); },
        [this] { showDeleteConfirmation(false); }, true);
    m_confirm->hide();
    column->addWidget(m_confirm);

    if (m_event && !isOverride() && m_editable) {
        m_layerBanner = new VeltrumBanner(QStringLiteral("This programme comes from the ")
                                              + labels::layerLabel(m_event->layer()).toLower()
                                              + QStringLiteral(" layer. Saving makes a hand edit over it and locks the slot."),
                                          VeltrumTone::accent);
        column->addWidget(m_layerBanner);
    }
    if (!m_editable) {
        m_readOnlyNote = new ReadOnlyNote;
        column->addWidget(m_readOnlyNote);
    }

    auto form = new QVBoxLayout;
    form->setSpacing(0);
    column->addLayout(form);
    VeltrumTextField* titleEn = addField(form, QStringLiteral("Title (English)"), m_draft.titleEn);
    titleEn->setAutofocus(m_editable);
    titleEn->setOnChanged([this](const QString& t) { m_draft.titleEn = t; });
    addField(form, QStringLiteral("Title (Tagalog)"), m_draft.titleTl)->setOnChanged([this](const QString& t) {
        m_draft.titleTl = t;
    });
    addField(form, QStringLiteral("Title (Cebuano)"), m_draft.titleCeb)->setOnChanged([this](const QString& t) {
        m_draft.titleCeb = t;
    });
    addField(form, QStringLiteral("Synopsis (English)"), m_draft.synEn, {}, 2)->setOnChanged([this](const QString& t) {
        m_draft.synEn = t;
    });
    addField(form, QStringLiteral("Synopsis (Tagalog)"), m_draft.synTl, {}, 2)->setOnChanged([this](const QString& t) {
        m_draft.synTl = t;
    });
    addField(form, QStringLiteral("Synopsis (Cebuano)"), m_draft.synCeb, {}, 2)->setOnChanged([this](const QString& t) {
        m_draft.synCeb = t;
    });
    addField(form, QStringLiteral("Start"), m_draft.start, QStringLiteral("2026-11-18 06:00"))
        ->setOnChanged([this](const QString& t) {
            m_draft.startChanged(t);
            syncTimes();
        });
    addField(form, QStringLiteral("Duration (minutes)"), m_draft.duration)->setOnChanged([this](const QString& t) {
        m_draft.durationChanged(t);
        syncTimes();
    });
    addField(form, QStringLiteral("End"), m_draft.end, QStringLiteral("2026-11-18 07:00"))
        ->setOnChanged([this](const QString& t) {
            m_draft.endChanged(t);
            syncTimes();
        });

    m_genre = new VeltrumSelect(260);
    VeltrumSelect::Options genres;
    for (const labels::Genre& g : labels::genreOptions(m_draft.genre))
        genres.append({g.code, g.label});
    m_genre->setOptions(genres);
    m_genre->setValue(m_draft.genre);
    m_genre->setPlaceholder(QStringLiteral("Choose"));
    if (m_editable)
        m_genre->setOnChanged([this](const QVariant& code) {
            m_draft.genre = code.toString();
            m_genre->setValue(code);
        });
    auto genreBox = new QWidget;
    auto genreRow = new QHBoxLayout(genreBox);
    genreRow->setContentsMargins(0, 0, 0, 0);
    genreRow->addWidget(m_genre);
    genreRow->addStretch(1);
    form->addWidget(new VeltrumFormRow(QStringLiteral("Genre"), genreBox, kLabelWidth));

    addField(form, QStringLiteral("Rating"), m_draft.rating, QStringLiteral("PG, R-16"))
        ->setOnChanged([this](const QString& t) { m_draft.rating = t; });
    addField(form, QStringLiteral("Series"), m_draft.series)->setOnChanged([this](const QString& t) {
        m_draft.series = t;
    });
    addField(form, QStringLiteral("Season"), m_draft.season)->setOnChanged([this](const QString& t) {
        m_draft.season = t;
    });
    addField(form, QStringLiteral("Episode"), m_draft.episode)->setOnChanged([this](const QString& t) {
        m_draft.episode = t;
    });

    m_live = new VeltrumSwitch;
    m_live->setValue(m_draft.live);
    if (m_editable)
        m_live->setOnChanged([this](bool on) {
            m_draft.live = on;
            m_live->setValue(on);
        });
    auto liveBox = new QWidget;
    auto liveRow = new QHBoxLayout(liveBox);
    liveRow->setContentsMargins(0, 0, 0, 0);
    liveRow->addWidget(m_live);
    liveRow->addStretch(1);
    form->addWidget(new VeltrumFormRow(QStringLiteral("Live"), liveBox, kLabelWidth));

    if (isOverride()) {
        m_lockFact = new FactRow(QStringLiteral("Lock"), m_event->locked() ? QStringLiteral("Locked against feed changes")
                                                                           : QStringLiteral("Not locked"));
        form->addWidget(m_lockFact);
    } else {
        m_lockSwitch = new VeltrumSwitch;
        m_lockSwitch->setLabel(QStringLiteral("Lock the slot"));
        m_lockSwitch->setValue(m_draft.lockNew);
        if (m_editable)
            m_lockSwitch->setOnChanged([this](bool on) {
                m_draft.lockNew = on;
                m_lockSwitch->setValue(on);
            });
        auto lockBox = new QWidget;
        auto lockRow = new QHBoxLayout(lockBox);
        lockRow->setContentsMargins(0, 0, 0, 0);
        lockRow->addWidget(m_lockSwitch);
        lockRow->addStretch(1);
        auto row = new VeltrumFormRow(QString(), lockBox, kLabelWidth);
        row->setHelp(QStringLiteral("A locked slot is not erased when the feed changes."));
        form->addWidget(row);
    }

    m_errorBanner = new VeltrumBanner(QString(), VeltrumTone::danger);
    m_errorBanner->hide();
    column->addWidget(m_errorBanner);

    // The action bar: [Delete] [Lock] ……… [Cancel] [Save]
    m_actionBar = new QWidget;
    // The sheet right-aligns its actions; the bar spans the row so Delete and Lock sit at the left.
    m_actionBar->setMinimumWidth(sheetWidth - 40);
    auto actions = new QHBoxLayout(m_actionBar);
    actions->setContentsMargins(0, 0, 0, 0);
    actions->setSpacing(8);
    if (m_editable && isOverride()) {
        m_delete = new VeltrumButton(QStringLiteral("Delete"), {}, VeltrumButtonKind::destructive);
        m_lock = new VeltrumButton(m_event->locked() ? QStringLiteral("Unlock") : QStringLiteral("Lock"), {},
                                   VeltrumButtonKind::secondary);
        m_lock->setIconRole(m_event->locked() ? VeltrumIconRole::padlockOpen : VeltrumIconRole::padlock);
        actions->addWidget(m_delete);
        actions->addWidget(m_lock);
    }
    actions->addStretch(1);
    m_cancel = new VeltrumButton(m_editable ? QStringLiteral("Cancel") : QStringLiteral("Close"),
                                 [this] { popVeltrumRoute(this); }, VeltrumButtonKind::secondary);
    actions->addWidget(m_cancel);
    if (m_editable) {
        m_save = new VeltrumButton(isNew() ? QStringLiteral("Create") : QStringLiteral("Save"), {},
                                   VeltrumButtonKind::primary);
        actions->addWidget(m_save);
    }
    refreshButtons();
}

bool EventSheet::isOverride() const
{
    return m_event && ScheduleStore::isOverride(*m_event);
}

QString EventSheet::title() const
{
    if (isNew())
        return QStringLiteral("New programme");
    return m_editable ? QStringLiteral("Edit programme") : QStringLiteral("Programme");
}

QString EventSheet::subtitle() const
{
    if (isNew())
        return kTimesNote;
    QString s = labels::layerLabel(m_event->layer()) + QStringLiteral(" layer");
    if (!m_event->origin().empty())
        s += QStringLiteral(", ") + QString::fromStdString(m_event->origin());
    return s + QStringLiteral(". ") + kTimesNote;
}

VeltrumTextField* EventSheet::addField(QVBoxLayout* column, const QString& label, const QString& text,
                                       const QString& placeholder, int lines)
{
    auto field = new VeltrumTextField;
    if (lines > 1) {
        field->setMinLines(lines);
        field->setMaxLines(lines);
    }
    field->setText(text);
    if (!placeholder.isEmpty())
        field->setPlaceholder(placeholder);
    field->setEnabled(m_editable);
    column->addWidget(new VeltrumFormRow(label, field, kLabelWidth));
    m_fields.insert(label, field);
    return field;
}

QWidget* EventSheet::makeConflictBox()
{
    auto box = new ConflictBox;
    auto column = new QVBoxLayout(box);
    column->setContentsMargins(12, 10, 12, 10);
    column->setSpacing(4);
    auto headline = new VeltrumLabel(QStringLiteral("The feed changed under your lock since you set it."));
    headline->setColor([](const VeltrumPalette& p) { return p.danger; });
    headline->setWeight(QFont::DemiBold);
    headline->setWordWrap(true);
    auto hint = new VeltrumLabel(QStringLiteral("Keep your edit and carry on, or give the slot back to the feed."),
                                 VeltrumTextRole::caption);
    hint->setWordWrap(true);
    column->addWidget(headline);
    column->addWidget(hint);
    if (m_editable) {
        auto buttons = new QHBoxLayout;
        buttons->setSpacing(8);
        m_keep = new VeltrumButton(QStringLiteral("Keep my edit"), {}, VeltrumButtonKind::primary);
        m_keep->setCompact(true);
        m_useFeed = new VeltrumButton(QStringLiteral("Use the feed"), {}, VeltrumButtonKind::secondary);
        m_useFeed->setCompact(true);
        buttons->addWidget(m_keep);
        buttons->addWidget(m_useFeed);
        buttons->addStretch(1);
        column->addSpacing(4);
        column->addLayout(buttons);
    }
    return box;
}

void EventSheet::syncTimes()
{
    // Setting a field's text does not report it back as an edit.
    m_fields.value(QStringLiteral("End"))->setText(m_draft.end);
    m_fields.value(QStringLiteral("Duration (minutes)"))->setText(m_draft.duration);
}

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
    if (m_keep)
        m_keep->setOnPressed(idle ? std::function<void()>([this] { save(true); }) : nullptr);
    if (m_useFeed)
        m_useFeed->setOnPressed(idle ? std::function<void()>([this] { showDeleteConfirmation(true); }) : nullptr);
    m_confirm->setBusy(m_busy);
}

void EventSheet::setBusy(bool busy)
{
    m_busy = busy;
    refreshButtons();
}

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

void EventSheet::save(bool acknowledge)
{
    if (m_busy || !m_editable || !m_store)
        return;
    auto built = m_draft.build(m_channelId, m_event);
    if (const QString* message = std::get_if<QString>(&built)) {
        setError(*message);
        return;
    }
    epg::Event event = std::get<epg::Event>(std::move(built));
    // Only a hand edit is changed in place; anything else gets a new hand edit over its slot.
    if (isOverride())
        startDetached(run(ignoreResult(m_store->update(std::move(event), acknowledge))), QStringLiteral("Saving a programme"));
    else
        startDetached(run(ignoreResult(m_store->create(std::move(event), m_draft.lockNew))),
                      QStringLiteral("Creating a programme"));
}

void EventSheet::deleteEdit()
{
    if (m_busy || !m_editable || !isOverride() || !m_store)
        return;
    startDetached(run(m_store->remove(*m_event)), QStringLiteral("Deleting a programme"));
}

void EventSheet::toggleLock()
{
    if (m_busy || !m_editable || !isOverride() || !m_store)
        return;
    startDetached(run(ignoreResult(m_store->setLock(*m_event, !m_event->locked()))),
                  QStringLiteral("Locking a programme"));
}

QCoro::Task<> EventSheet::run(QCoro::Task<> call)
{
    QPointer<EventSheet> self(this);
    setBusy(true);
    setError({});
    std::optional<ApiError> failure;
    try {
        co_await std::move(call);
    } catch (...) {
        failure = ApiError::from(std::current_exception());
    }
    if (!self)
        co_return;
    if (!failure) {
        popVeltrumRoute(this);
        co_return;
    }
    if (failure->code() == 10) {
        const bool reload = co_await showConflict(this, kSubject);
        if (!self)
            co_return;
        if (reload) {
            if (m_store)
                startDetached(m_store->reload(true), QStringLiteral("Reloading the schedule"));
            popVeltrumRoute(this);
            co_return;
        }
    } else {
        setError(failure->message());
    }
    setBusy(false);
}

QCoro::Task<> showEventSheet(QWidget* context, ScheduleStore* store, bool editable, QString channelId,
                             std::optional<epg::Event> event, std::optional<QDateTime> start)
{
    auto body = new EventSheet(store, std::move(channelId), std::move(event), start, editable);
    co_await showVeltrumSheet(context, [body] {
        return new VeltrumSheet(body->title(), body->subtitle(), body, {body->actionBar()}, EventSheet::sheetWidth);
    });
}
