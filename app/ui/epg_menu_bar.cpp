/*
 * Builds the menus afresh from the session, the navigation and the bound commands instead of
 * patching items in place. Their change signals queue one rebuild, which refills m_menus and
 * m_screenItems together and ends in applyModal, where enabled states are set. A change of
 * overlays skips the rebuild and only runs applyModal again; a theme change only replaces
 * palettes. An item that must yield to a modal surface has to be added through addScreenItem or
 * addCommand, because addItem does not record it.
 */
#include "ui/epg_menu_bar.h"

#include <QApplication>
#include <QMenu>

#include "kit/veltrum_dialog.h"
#include "kit/veltrum_overlay.h"
#include "kit/veltrum_theme.h"
#include "state/app_commands.h"
#include "state/navigation.h"
#include "state/session_controller.h"
#include "ui/change_password_sheet.h"
#include "ui/detached_task.h"
#include "ui/section_info.h"
#include "ui/update/update_menu_items.h"
#include "update/app_identity.h"

namespace {
// `top` painted over `base`: the style draws palette colours as given, and a translucent
// separator or text colour would show whatever lies under the menu.
QColor over(const QColor& top, const QColor& base)
{
    // The base counts as opaque: its own alpha is ignored and the result has none. White (1.0) at
    // alpha 0.25 over black (0.0) gives 1.0 * 0.25 + 0.0 * 0.75 = 0.25 in each channel.
    const qreal a = top.alphaF();
    return QColor::fromRgbF(float(top.redF() * a + base.redF() * (1 - a)),
                            float(top.greenF() * a + base.greenF() * (1 - a)),
                            float(top.blueF() * a + base.blueF() * (1 - a)));
}

// The menu bar and its menus are drawn by the Qt style from a QPalette, not by the kit:
// give them the kit's colours on `background` so they follow light and dark with the rest
// of the window.
QPalette menuPalette(const VeltrumPalette& p, const QColor& background)
{
    QPalette pal;
    const QColor text = over(p.text, background);
    const QColor disabled = over(p.tertiaryText, background);
    const QColor line = over(p.separator, background);
    // Every group is filled in, as an item is drawn from the group matching its state; only the
    // ink differs, so disabled items stand out by their text alone.
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        const QColor ink = group == QPalette::Disabled ? disabled : text;
        pal.setColor(group, QPalette::Window, background);
        pal.setColor(group, QPalette::Base, background);
        pal.setColor(group, QPalette::Button, background);
        pal.setColor(group, QPalette::WindowText, ink);
        pal.setColor(group, QPalette::Text, ink);
        pal.setColor(group, QPalette::ButtonText, ink);
        pal.setColor(group, QPalette::Highlight, p.accent);
        pal.setColor(group, QPalette::HighlightedText, p.onAccent);
        // Styles shade bevels from these five roles. Giving the light ones the background and the
        // dark ones the separator colour leaves a flat edge.
        pal.setColor(group, QPalette::Light, background);
        pal.setColor(group, QPalette::Midlight, background);
        pal.setColor(group, QPalette::Mid, line);
        pal.setColor(group, QPalette::Dark, line);
        pal.setColor(group, QPalette::Shadow, line);
    }
    return pal;
}

QCoro::Task<> showAbout(QWidget* context)
{
    QList<VeltrumDialogAction<bool>> actions;
    actions.append({EpgMenuBar::tr("OK"), true, true});
    // Named, not a temporary in the co_await expression, which g++ 12 may destroy twice.
    auto dialog = showVeltrumDialog<bool>(context, EpgMenuBar::tr("Tavrel EPG"), AppIdentity::current().label(),
                                          std::move(actions));
    // The answer is dropped, since the dialog offers a single button.
    co_await std::move(dialog);
}
}  // namespace

EpgMenuBar::EpgMenuBar(AppContext context, QPointer<QWidget> navigator, std::function<void()> quit, QWidget* parent)
    : QMenuBar(parent)
    , m_context(context)
    , m_navigator(std::move(navigator))
    , m_quit(std::move(quit))
{
    connect(context.session, &SessionController::changed, this, &EpgMenuBar::scheduleRebuild);
    connect(context.navigation, &Navigation::changed, this, &EpgMenuBar::scheduleRebuild);
    connect(context.commands, &AppCommands::changed, this, &EpgMenuBar::scheduleRebuild);
    // At once, not after the frame: a shortcut pressed right after a sheet opened must
    // already find its item disabled.
    connect(VeltrumOverlayTracker::instance(), &VeltrumOverlayTracker::changed, this, &EpgMenuBar::applyModal);
    // Built directly, so the menus can be looked up as soon as the constructor returns; later
    // builds are queued.
    rebuild();
    VeltrumTheme::follow(this, [this] { applyTheme(); });
}

// Recolours the bar and the menus that exist now. Menus made later get the same surface palette
// from rebuild, so a change to the colours must be made in both places.
void EpgMenuBar::applyTheme()
{
    const VeltrumPalette& p = VeltrumTheme::of(this);
    setPalette(menuPalette(p, p.bar));
    // Menus are windows of their own and do not inherit the bar's palette.
    for (QMenu* menu : std::as_const(m_menus))
        menu->setPalette(menuPalette(p, p.surface));
}

void EpgMenuBar::scheduleRebuild()
{
    if (m_rebuildPending)
        return;
    // Stays set until rebuild starts. If one action changes both the session and the navigation,
    // the second signal finds the flag set and a single rebuild serves both.
    m_rebuildPending = true;
    QMetaObject::invokeMethod(this, &EpgMenuBar::rebuild, Qt::QueuedConnection);
}

QAction* EpgMenuBar::addItem(QMenu* menu, const QString& text, const QKeySequence& shortcut,
                             std::function<void()> onTriggered, QAction::MenuRole role)
{
    // The menu owns the action, so deleting the menu in rebuild deletes its items too.
    QAction* action = menu->addAction(text);
    action->setShortcut(shortcut);
    action->setMenuRole(role);
    // The callback is called unchecked, so callers must pass a real function; an empty one would
    // throw when the item is chosen.
    connect(action, &QAction::triggered, this, [onTriggered = std::move(onTriggered)] { onTriggered(); });
    return action;
}

QAction* EpgMenuBar::addScreenItem(QMenu* menu, const QString& text, const QKeySequence& shortcut,
                                   std::function<void()> onTriggered, std::function<bool()> available,
                                   QAction::MenuRole role)
{
    QAction* action = addItem(menu, text, shortcut, std::move(onTriggered), role);
    // An empty `available` is stored as it is and means that only a modal surface can disable the
    // item.
    m_screenItems.append({action, std::move(available)});
    return action;
}

QAction* EpgMenuBar::addCommand(QMenu* menu, const QString& text, const QKeySequence& shortcut, Cmd cmd)
{
    // Both lambdas ask the registry when they run, so an item follows whatever screen has the
    // command bound at that moment. They hold a plain pointer: the registry must outlive the menu
    // bar, which EpgApp ensures by deleting the bar first.
    AppCommands* commands = m_context.commands;
    return addScreenItem(
        menu, text, shortcut, [commands, cmd] { commands->run(cmd); }, [commands, cmd] { return commands->has(cmd); });
}

bool EpgMenuBar::modalOpen() const
{
    // Asks about the whole top-level window, since overlays open over the screen and not inside
    // the bar.
    return !VeltrumOverlay::openIn(window()).isEmpty();
}

// Works out each recorded item's state from scratch, so it can run at any time and in any order
// with the signals. With a dialog open Save is disabled even if bound; once the dialog closes,
// `available` is asked again and Save returns only if still bound.
void EpgMenuBar::applyModal()
{
    const bool modal = modalOpen();
    for (const auto& [action, available] : std::as_const(m_screenItems)) {
        if (action)
            action->setEnabled(!modal && (!available || available()));
    }
}

void EpgMenuBar::rebuild()
{
    // Cleared first, so a change signalled while the menus are being built queues another rebuild
    // instead of being lost.
    m_rebuildPending = false;
    // This only takes the menus off the bar. They remain its children and would pile up with each
    // rebuild if they were not deleted below.
    clear();
    for (QMenu* menu : std::as_const(m_menus))
        menu->deleteLater();
    // Both lists are emptied before building, so the lookups, applyTheme and applyModal no longer
    // reach menus that are waiting to be deleted.
    m_menus.clear();
    m_screenItems.clear();

    SessionController* session = m_context.session;
    Navigation* navigation = m_context.navigation;
    const bool signedIn = session->signedIn();
    auto newMenu = [this](const QString& title) {
        QMenu* menu = addMenu(title);
        menu->setPalette(menuPalette(VeltrumTheme::of(this), VeltrumTheme::of(this).surface));
        m_menus << menu;
        return menu;
    };

    QMenu* app = newMenu(tr("Tavrel EPG"));
    addScreenItem(
        app, tr("About Tavrel EPG"), {},
        [this] { startDetached(showAbout(m_navigator ? m_navigator.data() : window()), QStringLiteral("About")); }, {},
        QAction::AboutRole);
    // The separator is added only along with update items. These are not recorded in
    // m_screenItems, so applyModal leaves their enabled state alone.
    if (const QList<QAction*> updates = updateMenuItems(app); !updates.isEmpty()) {
        app->addSeparator();
        app->addActions(updates);
    }
    if (signedIn) {
        app->addSeparator();
        addScreenItem(
            app, tr("Settings…"), QKeySequence(QStringLiteral("Ctrl+,")),
            [navigation] { navigation->go(Section::settings); }, {}, QAction::PreferencesRole);
        // Does nothing once the navigator widget is gone, whereas About falls back to the window.
        addScreenItem(app, tr("Change Password…"), {}, [this, session] {
            if (m_navigator)
                startDetached(showChangePassword(m_navigator, session), QStringLiteral("Changing the password"));
        });
        addScreenItem(app, tr("Sign Out"), {},
                      [session] { startDetached(session->signOut(), QStringLiteral("Signing out")); });
    }
    app->addSeparator();
    // Added with addItem so that quitting still works while a sheet or dialog is open.
    addItem(
        app, tr("Quit Tavrel EPG"), QKeySequence::Quit,
        [this] {
            if (m_quit)
                m_quit();
            else
                QCoreApplication::quit();
        },
        QAction::QuitRole);

    if (signedIn) {
        QMenu* file = newMenu(tr("File"));
        addCommand(file, tr("New"), QKeySequence(QStringLiteral("Ctrl+N")), Cmd::newItem);
        addCommand(file, tr("Save"), QKeySequence(QStringLiteral("Ctrl+S")), Cmd::save);

        QMenu* edit = newMenu(tr("Edit"));
        addCommand(edit, tr("Find"), QKeySequence(QStringLiteral("Ctrl+F")), Cmd::search);

        QMenu* view = newMenu(tr("View"));
        // The label is fixed when the menu is built; it follows the sidebar because a navigation
        // change queues a rebuild.
        addScreenItem(view, navigation->sidebarVisible() ? tr("Hide Sidebar") : tr("Show Sidebar"),
                      QKeySequence(QStringLiteral("Meta+Ctrl+S")), [navigation] { navigation->toggleSidebar(); });
        addCommand(view, tr("Refresh"), QKeySequence(QStringLiteral("Ctrl+R")), Cmd::refresh);
        view->addSeparator();
        for (const SectionInfo& info : sectionInfos()) {
            const Section section = info.section;
            // The digit comes from the enum value, not from the position in the list: value 0
            // gives Ctrl+1 and value 8 gives Ctrl+9. Values must stay within 0 to 8 to name a
            // single digit key, and renumbering the enum moves the shortcuts.
            addScreenItem(view, info.label, QKeySequence(QStringLiteral("Ctrl+%1").arg(int(section) + 1)),
                          [navigation, section] { navigation->go(section); });
        }
        view->addSeparator();
        addItem(view, tr("Toggle Full Screen"), QKeySequence::FullScreen, [this] {
            QWidget* w = window();
            // Flips the full-screen bit alone, so a window that was maximized is still maximized
            // after leaving full screen.
            w->setWindowState(w->windowState() ^ Qt::WindowFullScreen);
        });
    }

    QMenu* windowMenu = newMenu(tr("Window"));
    addItem(windowMenu, tr("Minimize"), QKeySequence(QStringLiteral("Ctrl+M")), [this] { window()->showMinimized(); });
    addItem(windowMenu, tr("Zoom"), {}, [this] {
        QWidget* w = window();
        w->setWindowState(w->windowState() ^ Qt::WindowMaximized);
    });
    windowMenu->addSeparator();
    addItem(windowMenu, tr("Bring All to Front"), {}, [this] {
        window()->raise();
        window()->activateWindow();
    });
    // New actions start out enabled. Without this call, a rebuild under an open dialog would bring
    // the shortcuts beneath it back to life.
    applyModal();
}

QMenu* EpgMenuBar::menuTitled(const QString& title) const
{
    // Compares with the translated title, and finds nothing for File, Edit or View while signed
    // out.
    for (QMenu* menu : m_menus)
        if (menu->title() == title)
            return menu;
    return nullptr;
}

QAction* EpgMenuBar::actionTitled(const QString& text) const
{
    // The first match in bar order wins. Separators are actions with empty text, so an empty
    // `text` would find one of them.
    for (QMenu* menu : m_menus)
        for (QAction* action : menu->actions())
            if (action->text() == text)
                return action;
    return nullptr;
}
