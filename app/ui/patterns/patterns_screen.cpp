/*
 * Shows the weekly patterns of the navigation's channel and keeps one editor for the chosen
 * pattern. Store, navigation and session changes lead to refresh(), which works out the title, the
 * actions and the visible page from the current state, so handlers set the selection or the note
 * and then call it. showEditor() builds a new editor only when its key changes, which lets typed
 * text survive refreshes that keep the same key. Actions that would drop typed text go through
 * leaveEditsThen(), which may run them at once, after a dialog, or not at all.
 */
#include "ui/patterns/patterns_screen.h"

#include <QBoxLayout>
#include <QStackedLayout>
#include <QTimer>

#include "kit/veltrum_banner.h"
#include "kit/veltrum_button.h"
#include "kit/veltrum_dialog.h"
#include "kit/veltrum_empty.h"
#include "kit/veltrum_layout.h"
#include "kit/veltrum_nav_bar.h"
#include "kit/veltrum_scaffold.h"
#include "kit/veltrum_select.h"
#include "state/app_commands.h"
#include "state/channels_store.h"
#include "state/navigation.h"
#include "state/patterns_store.h"
#include "state/permissions.h"
#include "state/session_controller.h"
#include "state/workspace_scope.h"
#include "ui/detached_task.h"
#include "ui/patterns/pattern_editor.h"
#include "ui/screen_registry.h"
#include "ui/widgets/channel_list_pane.h"
#include "util/labels.h"
#include "util/std_string.h"

namespace {
// The object is constructed during static initialisation and hands the registry a factory. The
// factory gives the screen no parent, so whoever calls it has to take ownership.
const ScreenRegistration registration(Section::patterns, [](const AppContext& context) -> QWidget* {
    return new PatternsScreen(context);
});

constexpr int kPaneWidth = 230;
}  // namespace

using namespace VeltrumLayout;

// The widgets are built before the signals are connected, because refresh() uses the bar, the pane
// and the stacked pages without null checks.
PatternsScreen::PatternsScreen(AppContext context, QWidget* parent)
    : QWidget(parent)
    , m_context(context)
    , m_store(context.stores->patterns())
    , m_channels(context.stores->channels())
    , m_navBar(new VeltrumNavBar(tr("Weekly patterns")))
{
    m_navBar->setObjectName(u"navBar"_qs);
    m_pane = new ChannelListPane(m_channels, kPaneWidth);
    m_pane->setObjectName(u"channelPane"_qs);
    m_pane->setOnPick([this](const QString& id) { pick(id); });

    m_empty = new VeltrumEmpty(QString());
    m_empty->setObjectName(u"emptyState"_qs);
    m_note = new VeltrumBanner(QString(), VeltrumTone::success);
    m_note->setObjectName(u"note"_qs);
    auto editorBox = new QWidget;
    m_editorSlot = Column{}.attachTo(editorBox);
    // The note gets a box of its own with the margins. refresh() hides that box, not just the
    // note, so no blank strip stays above the editor.
    m_content = Column{Column{Margins{20, 12, 20, 0}, m_note}.widget(), Grow{editorBox}}.widget();

    auto bodyBox = new QWidget;
    m_body = new QStackedLayout(bodyBox);
    m_body->addWidget(m_empty);
    m_body->addWidget(m_content);

    QWidget* body = Row{m_pane, Grow{bodyBox}}.widget();
    Column{new VeltrumScaffold(m_navBar, body)}.attachTo(this);

    if (m_store)
        connect(m_store, &BaseStore::changed, this, &PatternsScreen::refresh);
    if (m_channels)
        connect(m_channels, &BaseStore::changed, this, &PatternsScreen::refresh);
    connect(m_context.navigation, &Navigation::changed, this, &PatternsScreen::refresh);
    connect(m_context.session, &SessionController::changed, this, &PatternsScreen::refresh);

    context.commands->bind(Cmd::newItem, this, [this] { newPattern(); });
    context.commands->bind(Cmd::refresh, this, [this] {
        if (m_store)
            startDetached(m_store->reload(), QStringLiteral("Reloading the weekly patterns"));
    });

    refresh();
    // After the first frame, so the screen shows before its first load starts.
    QTimer::singleShot(0, this, &PatternsScreen::enter);
}

// Having no session counts as having no permission. The result is part of the editor key, so a
// change of permission also replaces the editor.
bool PatternsScreen::canChange() const
{
    return m_context.session && m_context.session->permissions().canChange();
}

// An id the channels store does not list gives an empty string, and refresh() then asks the user
// to choose a channel even though the navigation holds an id.
QString PatternsScreen::knownChannel() const
{
    const QString id = m_context.navigation->channelId();
    if (id.isEmpty() || !m_channels)
        return {};
    for (const epg::ChannelHealth& c : m_channels->channels())
        if (qstr(c.id()) == id)
            return id;
    return {};
}

// Starts the first load. When the store already holds the navigation's channel it is reloaded, not
// set again; with no channel in the navigation nothing loads until pick().
void PatternsScreen::enter()
{
    const QString id = m_context.navigation->channelId();
    if (id.isEmpty() || !m_store)
        return;
    if (id != m_store->channelId())
        startDetached(m_store->setChannel(id), QStringLiteral("Loading the weekly patterns"));
    else
        startDetached(m_store->reload(m_store->loaded()), QStringLiteral("Loading the weekly patterns"));
}

// The action may run long after this call returns, so callers capture their arguments by value,
// not by reference.
void PatternsScreen::leaveEditsThen(std::function<void()> action)
{
    if (m_editor && m_editor->hasUnsavedEdits())
        startDetached(askToDiscard(std::move(action)), QStringLiteral("Asking to discard pattern edits"));
    else
        action();
}

// The action is taken by value so that it lives in the coroutine while the dialog is open.
QCoro::Task<> PatternsScreen::askToDiscard(std::function<void()> action)
{
    // The screen can be destroyed while the dialog waits. The actions capture the screen itself,
    // so they may run only if it still exists.
    QPointer<PatternsScreen> self(this);
    QList<VeltrumDialogAction<bool>> actions;
    actions.append({tr("Keep editing"), false, true});
    actions.append({tr("Discard"), true, false, true});
    QCoro::Task<std::optional<bool>> asked = showVeltrumDialog<bool>(
        this, tr("Discard your changes?"), tr("The changes to this pattern are not saved."), std::move(actions));
    // A dialog closed without an answer counts as "Keep editing".
    const std::optional<bool> discard = co_await std::move(asked);
    if (self && discard.value_or(false))
        action();
}

// The selection belongs to the old channel, so it is cleared before go(): if the navigation
// reports its change during that call, refresh() must not find the old id. The refresh at the end
// covers the case where nothing reports a change.
void PatternsScreen::pick(const QString& channelId)
{
    leaveEditsThen([this, channelId] {
        m_selectedId.reset();
        m_noteText.clear();
        m_context.navigation->go(Section::patterns, channelId);
        if (m_store)
            startDetached(m_store->setChannel(channelId), QStringLiteral("Loading the weekly patterns"));
        refresh();
    });
}

// The command can arrive while the button is absent, so the conditions for showing the button are
// checked again here.
void PatternsScreen::newPattern()
{
    if (!canChange() || m_context.navigation->channelId().isEmpty())
        return;
    leaveEditsThen([this] {
        m_selectedId = QString();
        m_noteText.clear();
        refresh();
    });
}

void PatternsScreen::choose(const QString& patternId)
{
    leaveEditsThen([this, patternId] {
        m_selectedId = patternId;
        refresh();
    });
}

// A selected id that is not in the list falls back to the first pattern: "p3" against p1 and p2
// gives p1. The store may still hold another channel's patterns, so refresh() checks the channel
// before it asks.
std::optional<epg::Pattern> PatternsScreen::shownPattern() const
{
    if (!m_store || (m_selectedId && m_selectedId->isEmpty()))
        return std::nullopt;
    const QList<epg::Pattern>& patterns = m_store->patterns();
    if (m_selectedId) {
        for (const epg::Pattern& p : patterns)
            if (qstr(p.id()) == *m_selectedId)
                return p;
    }
    if (patterns.isEmpty())
        return std::nullopt;
    return patterns.first();
}

// Besides an explicit new pattern, this is true for a user with the right to change when the
// loaded list is empty and nothing is selected. Deleting clears the selection, so removing the
// last pattern leads to a blank editor. Before the load finishes it stays false, or a blank editor
// would appear on a channel that has patterns.
bool PatternsScreen::creating() const
{
    if (m_selectedId && m_selectedId->isEmpty())
        return true;
    return !shownPattern() && m_store && m_store->loaded() && canChange() && !m_selectedId
           && m_store->patterns().isEmpty();
}

void PatternsScreen::refreshActions(bool chooser, bool add)
{
    // The two pointers double as the record of what the bar shows. refresh() runs on each store
    // change, and without this check it would replace the chooser and the button every time.
    if (bool(m_chooser) == chooser && bool(m_new) == add)
        return;
    QList<QWidget*> actions;
    // Both are cleared first, so an action that is left out stays null; refresh() tests m_chooser
    // before filling it.
    m_chooser = nullptr;
    m_new = nullptr;
    if (chooser) {
        m_chooser = new VeltrumSelect(200);
        m_chooser->setObjectName(u"chooser"_qs);
        m_chooser->setPlaceholder(tr("Choose"));
        m_chooser->setOnChanged([this](const QVariant& id) { choose(id.toString()); });
        actions.append(m_chooser);
    }
    if (add) {
        m_new = new VeltrumButton(tr("New pattern"), [this] { newPattern(); });
        m_new->setObjectName(u"new"_qs);
        m_new->setIconRole(VeltrumIconRole::plus);
        actions.append(m_new);
    }
    m_navBar->setActions(actions);
}

// The bar and the pane are updated before the page is chosen, so they are also right when one of
// the early returns shows the empty state.
void PatternsScreen::refresh()
{
    if (!m_store)
        return;
    const PatternsStore& store = *m_store;
    const QString navChannel = m_context.navigation->channelId();
    const QString channelId = knownChannel();
    // Until the store holds the navigation's channel, what it holds belongs to another.
    const bool current = !channelId.isEmpty() && store.channelId() == channelId;
    const QList<epg::Pattern> patterns = current ? store.patterns() : QList<epg::Pattern>();

    QString title = tr("Weekly patterns");
    if (!channelId.isEmpty()) {
        for (const epg::ChannelHealth& c : m_channels->channels()) {
            if (qstr(c.id()) == channelId) {
                title = tr("Weekly patterns: %1").arg(labels::nameOrId(c.name(), c.id()));
                break;
            }
        }
    }
    m_navBar->setTitle(title);
    const int n = int(patterns.size());
    m_navBar->setSubtitle(navChannel.isEmpty() ? tr("Choose a channel")
                          : n == 1             ? tr("1 pattern")
                                               : tr("%1 patterns").arg(n));

    const std::optional<epg::Pattern> shown = current ? shownPattern() : std::nullopt;
    refreshActions(!navChannel.isEmpty() && !patterns.isEmpty(), canChange() && !navChannel.isEmpty());
    if (m_chooser) {
        VeltrumSelect::Options options;
        for (const epg::Pattern& p : patterns)
            options.append({qstr(p.id()), labels::nameOrId(p.label(), p.id())});
        m_chooser->setOptions(options);
        m_chooser->setValue(shown ? qstr(shown->id()) : QString());
    }
    m_pane->setSelectedId(navChannel);

    if (channelId.isEmpty()) {
        m_empty->setMessage(tr("Choose a channel to see its weekly patterns"));
        m_empty->setLoading(false);
        m_body->setCurrentWidget(m_empty);
        return;
    }
    // An error takes the page only while the store is not loaded. Once it is loaded, a later error
    // leaves the editor in place.
    if (!current || !store.loaded()) {
        const bool failed = current && store.error();
        m_empty->setMessage(failed ? store.error()->message() : tr("Loading…"));
        m_empty->setLoading(!failed);
        m_body->setCurrentWidget(m_empty);
        return;
    }
    const bool isCreating = creating();
    // This is reached with an empty list, by a user who may not change patterns or while an id is
    // still selected.
    if (!isCreating && !shown) {
        m_empty->setMessage(canChange() ? tr("This channel has no weekly pattern. Use \"New pattern\" to add one.")
                                        : tr("This channel has no weekly pattern."));
        m_empty->setLoading(false);
        m_body->setCurrentWidget(m_empty);
        return;
    }
    m_note->setMessage(m_noteText);
    m_note->parentWidget()->setVisible(!m_noteText.isEmpty());
    showEditor(channelId, isCreating ? std::nullopt : shown);
    m_body->setCurrentWidget(m_content);
}

// For channel "c1" and pattern "p1" at version 3 the key is "c1-p1-3", or "c1-p1-3-read" without
// the right to change; a new pattern gives "c1-new-0". An equal key keeps the editor and its text,
// while a new version after a save builds another.
void PatternsScreen::showEditor(const QString& channelId, const std::optional<epg::Pattern>& pattern)
{
    const QString key = channelId + QLatin1Char('-') + (pattern ? qstr(pattern->id()) : QStringLiteral("new"))
                        + QLatin1Char('-') + QString::number(pattern ? pattern->version() : 0)
                        + (canChange() ? QString() : QStringLiteral("-read"));
    if (m_editor && key == m_editorKey)
        return;
    if (m_editor) {
        // The old editor may be the caller (a save or delete that just finished). It lives
        // on until deleteLater, but is no longer the editor.
        m_editor->setObjectName(QString());
        m_editorSlot->removeWidget(m_editor);
        m_editor->hide();
        m_editor->deleteLater();
    }
    m_editorKey = key;
    const QDateTime now = m_context.session ? m_context.session->now() : QDateTime::currentDateTimeUtc();
    m_editor = new PatternEditor(m_store, channelId, pattern, canChange(), now);
    m_editor->setObjectName(u"editor"_qs);
    // A new pattern has the empty selection until it is saved. Taking over the saved id makes the
    // next refresh open the stored pattern instead of another blank one.
    m_editor->setOnSaved([this](const epg::Pattern& saved) {
        m_selectedId = qstr(saved.id());
        m_noteText = tr("Saved.");
        refresh();
    });
    // Escape leaves the edits: a new pattern gives way to the channel's first one, an
    // existing one opens again as stored.
    m_editor->setOnEscape([this] {
        leaveEditsThen([this] {
            if (m_selectedId && m_selectedId->isEmpty())
                m_selectedId.reset();
            // Channel, id and version can all be unchanged here, so without clearing the key
            // showEditor() would return early and keep the abandoned edits.
            m_editorKey.clear();
            refresh();
        });
    });
    m_editor->setOnDeleted([this] {
        m_selectedId.reset();
        m_noteText = tr("Pattern deleted.");
        refresh();
    });
    m_editorSlot->addWidget(m_editor);
}
