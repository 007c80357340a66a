#pragma once

#include <functional>
#include <optional>

#include <QDateTime>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include "api/wire/patterns.h"

struct ActionSteps;
class ConfirmBar;
class ExceptionCard;
class PatternsStore;
class QBoxLayout;
class RuleCard;
class VeltrumBanner;
class VeltrumButton;
class VeltrumLabel;
class VeltrumTextField;
class WeekPreview;

// Edits one weekly pattern of a channel, or a new one: label, time zone, validity,
// rules and exceptions, with the problems that block saving and a live preview of one
// week. The patterns screen builds a fresh editor for every channel, pattern and
// version, so the editor never merges outside changes into what is being typed.
// Its parts carry object names: label, timezone, validFrom, validTo, rule and exception
// (each card, in list order: cards are only ever added at the end), problems, saveError,
// previousWeek, nextWeek, weekCaption and weekPreview. Users who may change patterns also
// get addRule, addException and save (and delete and confirm for a stored pattern); other
// users get readOnly.
class PatternEditor : public QWidget {
    Q_OBJECT
public:
    PatternEditor(PatternsStore* store, QString channelId, std::optional<epg::Pattern> pattern, bool canChange,
                  QDateTime now, QWidget* parent = nullptr);

    void setOnSaved(std::function<void(const epg::Pattern&)> onSaved) { m_onSaved = std::move(onSaved); }
    void setOnDeleted(std::function<void()> onDeleted) { m_onDeleted = std::move(onDeleted); }
    // Escape in the editor: the screen decides what leaving the edits means.
    void setOnEscape(std::function<void()> onEscape) { m_onEscape = std::move(onEscape); }

    // The pattern the fields describe now, as it would be sent.
    epg::Pattern draft() const;
    // What keeps the draft from being saved, in the order shown.
    QStringList problems() const;
    bool isNew() const { return !m_pattern.has_value(); }
    // Whether the draft differs from what the editor was opened with.
    bool hasUnsavedEdits() const;
    bool busy() const { return m_busy; }
    QString saveError() const { return m_saveError; }
    QDateTime weekStart() const { return m_weekStart; }

    void save();
    void addRule();
    void addException();
    void removeRule(int index);
    void removeException(int index);
    void showDeleteConfirmation(bool shown);
    void moveWeek(int weeks);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    // An item's card is its identity: cards keep their own fields while items are added or
    // removed around them.
    struct RuleItem {
        epg::PatternRule rule;
        RuleCard* card;
    };
    struct ExItem {
        QString date;
        std::optional<epg::PatternRule> replacement;
        ExceptionCard* card;
    };
    void appendRule(epg::PatternRule rule);
    void appendException(QString date, std::optional<epg::PatternRule> replacement);
    void submitOnReturn(QWidget* fields);
    void setBusy(bool busy);
    void refresh();
    // Busy while it runs; a version conflict offers Reload (of the list) when asked to.
    ActionSteps actionSteps(bool reloadOnConflict);
    QCoro::Task<> runSave(epg::Pattern draft);
    QCoro::Task<> runDelete();

    QPointer<PatternsStore> m_store;
    QString m_channelId;
    std::optional<epg::Pattern> m_pattern;
    bool m_canChange;
    QList<RuleItem> m_rules;
    QList<ExItem> m_exceptions;
    QDateTime m_weekStart;
    bool m_busy = false;
    bool m_confirmOpen = false;
    QString m_saveError;
    std::function<void(const epg::Pattern&)> m_onSaved;
    std::function<void()> m_onDeleted;
    std::function<void()> m_onEscape;
    // The draft as opened, to tell unsaved edits.
    epg::Pattern m_opened;

    VeltrumTextField* m_label;
    VeltrumTextField* m_timezone;
    VeltrumTextField* m_validFrom;
    VeltrumTextField* m_validTo;
    QBoxLayout* m_ruleList;
    VeltrumLabel* m_noRules;
    QBoxLayout* m_exceptionList;
    VeltrumButton* m_addRule = nullptr;
    VeltrumButton* m_addException = nullptr;
    VeltrumBanner* m_problemsBanner;
    VeltrumBanner* m_saveErrorBanner;
    ConfirmBar* m_confirm = nullptr;
    VeltrumButton* m_save = nullptr;
    VeltrumButton* m_delete = nullptr;
    QWidget* m_readOnlyNote = nullptr;
    VeltrumButton* m_previousWeek;
    VeltrumButton* m_nextWeek;
    VeltrumLabel* m_weekCaption;
    WeekPreview* m_preview;
};
