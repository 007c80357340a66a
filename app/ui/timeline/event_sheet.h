#pragma once

#include <optional>

#include <QDateTime>
#include <QHash>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include "api/wire/schedule.h"
#include "ui/timeline/event_draft.h"

class ConfirmBar;
class ScheduleStore;
class VeltrumBanner;
class VeltrumButton;
class VeltrumFormRow;
class VeltrumSelect;
class VeltrumSwitch;
class VeltrumTextField;
class QBoxLayout;

// The form in which one programme is shown, created, edited, locked, unlocked or
// deleted. Feed, pattern and CSV programmes are never changed in place: saving one lays
// a new hand edit over its slot. Every write goes through the schedule store; a version
// conflict always goes through the "Changed by someone else" dialog. Its parts carry
// object names (those that apply to the programme): genre, live, lockNew, lockFact,
// conflictBox, layerBanner, readOnly, confirm, error, keep and useFeed, and in the action
// bar delete, lock, cancel and save.
class EventSheet : public QWidget {
    Q_OBJECT
public:
    static constexpr int sheetWidth = 640;

    EventSheet(ScheduleStore* store, QString channelId, std::optional<epg::Event> event, std::optional<QDateTime> start,
               bool editable, QWidget* parent = nullptr);

    QString title() const;
    QString subtitle() const;
    // Delete and Lock at the left, Cancel and Save at the right, as one row.
    QWidget* actionBar() const { return m_actionBar; }

    bool isNew() const { return !m_event.has_value(); }
    bool isOverride() const;
    bool editable() const { return m_editable; }
    bool busy() const { return m_busy; }
    const EventDraft& draft() const { return m_draft; }
    // Something was typed or switched since the sheet opened.
    bool hasEdits() const { return m_editable && m_draft != m_opened; }
    // Asked before a click beside the sheet or Escape closes it: true at once when nothing
    // was edited, else the person's answer to "Discard your changes?".
    QCoro::Task<bool> confirmDiscard();

    // The source text; the sheet shows it through tr().
    static constexpr const char* sessionEnded = QT_TR_NOOP("You are signed out. Sign in again to save.");
    QString errorText() const { return m_error; }

    // The text field under a form label ("Title (English)", "Start", …).
    VeltrumTextField* field(const QString& label) const { return m_fields.value(label); }

    // Save (Create/Save, or "Keep my edit" with acknowledge), delete, lock toggle.
    void save(bool acknowledge = false);
    void deleteEdit();
    void toggleLock();
    void showDeleteConfirmation(bool shown);

private:
    // A text field of the form, bound to one of the draft's texts. `typed`, when set, takes
    // what is typed instead of a plain copy, and the time fields are brought in step after.
    struct TextRow {
        const char* label;
        QString EventDraft::*value;
        const char* placeholder = nullptr;
        int lines = 1;
        void (EventDraft::*typed)(const QString&) = nullptr;
    };
    void addField(QBoxLayout* form, const TextRow& row);
    VeltrumSwitch* addSwitch(bool EventDraft::*value);
    VeltrumFormRow* controlRow(const QString& label, QWidget* control);
    QWidget* makeConflictBox();
    QCoro::Task<> run(QCoro::Task<> call);
    void setError(const QString& text);
    // False, with the reason shown, once the session that owned the store has ended.
    bool storeAvailable();
    void setBusy(bool busy);
    void refreshButtons();
    void syncTimes();

    QPointer<ScheduleStore> m_store;
    QString m_channelId;
    std::optional<epg::Event> m_event;
    bool m_editable;
    EventDraft m_draft;
    const EventDraft m_opened;  // what the fields held when the sheet opened
    bool m_busy = false;
    bool m_confirmShown = false;
    QString m_error;

    QHash<QString, VeltrumTextField*> m_fields;
    VeltrumSelect* m_genre = nullptr;
    VeltrumSwitch* m_live = nullptr;
    VeltrumSwitch* m_lockSwitch = nullptr;
    QWidget* m_lockFact = nullptr;
    QWidget* m_conflictBox = nullptr;
    QWidget* m_layerBanner = nullptr;
    QWidget* m_readOnlyNote = nullptr;
    ConfirmBar* m_confirm = nullptr;
    VeltrumBanner* m_errorBanner = nullptr;
    QWidget* m_actionBar = nullptr;
    VeltrumButton* m_delete = nullptr;
    VeltrumButton* m_lock = nullptr;
    VeltrumButton* m_cancel = nullptr;
    VeltrumButton* m_save = nullptr;
    VeltrumButton* m_keep = nullptr;
    VeltrumButton* m_useFeed = nullptr;
};

// Shows the event sheet for `event`, or for a new programme at `start` (else now,
// rounded down to a quarter hour), over `context`'s window; completes when it closes.
QCoro::Task<> showEventSheet(QWidget* context, ScheduleStore* store, bool editable, QString channelId,
                             std::optional<epg::Event> event = std::nullopt,
                             std::optional<QDateTime> start = std::nullopt);
