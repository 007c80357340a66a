#pragma once

#include <functional>
#include <optional>

#include <QPointer>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include "api/wire/patterns.h"
#include "ui/app_context.h"

class ChannelListPane;
class ChannelsStore;
class PatternEditor;
class PatternsStore;
class QStackedLayout;
class QBoxLayout;
class VeltrumBanner;
class VeltrumButton;
class VeltrumEmpty;
class VeltrumNavBar;
class VeltrumSelect;

// The weekly patterns of one channel: the channel list at the left, a chooser of the
// channel's patterns in the bar, and the chosen pattern in the editor. A user who may
// change the guide lands in a new pattern on a channel that has none.
// Its parts carry object names: navBar, channelPane, chooser (while the channel has
// patterns), new (for users who may change the guide, with a channel), emptyState (shown
// instead of the editor while there is nothing to edit), note, and editor (the one
// showing now, which stays while the empty state shows).
class PatternsScreen : public QWidget {
    Q_OBJECT
public:
    explicit PatternsScreen(AppContext context, QWidget* parent = nullptr);

    // The pattern the editor shows: none while creating one.
    std::optional<epg::Pattern> shownPattern() const;
    bool creating() const;

    // The screen's actions, as the pane, the bar and the commands run them.
    void pick(const QString& channelId);
    void newPattern();
    void choose(const QString& patternId);

private:
    // Runs `action` at once, or after asking when the editor holds unsaved edits.
    void leaveEditsThen(std::function<void()> action);
    QCoro::Task<> askToDiscard(std::function<void()> action);
    void enter();
    void refresh();
    void refreshActions(bool chooser, bool add);
    void showEditor(const QString& channelId, const std::optional<epg::Pattern>& pattern);
    bool canChange() const;
    // The navigation's channel when the channels store knows it, else "".
    QString knownChannel() const;

    AppContext m_context;
    QPointer<PatternsStore> m_store;
    QPointer<ChannelsStore> m_channels;
    // Absent: show the first pattern; "": a new pattern; else that pattern.
    std::optional<QString> m_selectedId;
    QString m_noteText;

    VeltrumNavBar* m_navBar;
    VeltrumSelect* m_chooser = nullptr;
    VeltrumButton* m_new = nullptr;
    ChannelListPane* m_pane;
    QStackedLayout* m_body;
    VeltrumEmpty* m_empty;
    QWidget* m_content;
    VeltrumBanner* m_note;
    QBoxLayout* m_editorSlot;
    PatternEditor* m_editor = nullptr;
    // Channel, pattern id or "new", and version: a new identity builds a fresh editor.
    QString m_editorKey;
};
