#include "ui/epg_menu_bar.h"

#include <QApplication>
#include <QMenu>

#include "kit/veltrum_dialog.h"
#include "state/app_commands.h"
#include "state/navigation.h"
#include "state/session_controller.h"
#include "ui/change_password_sheet.h"
#include "ui/detached_task.h"
#include "ui/section_info.h"

namespace {
QCoro::Task<> showAbout(QWidget* context)
{
    QList<VeltrumDialogAction<bool>> actions;
    actions.append({QStringLiteral("OK"), true, true});
    co_await showVeltrumDialog<bool>(context, QStringLiteral("Tavrel EPG"),
                                     QStringLiteral("Version %1").arg(QApplication::applicationVersion()),
                                     std::move(actions));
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
    rebuild();
}

void EpgMenuBar::scheduleRebuild()
{
    if (m_rebuildPending)
        return;
    m_rebuildPending = true;
    QMetaObject::invokeMethod(this, &EpgMenuBar::rebuild, Qt::QueuedConnection);
}

QAction* EpgMenuBar::addItem(QMenu* menu, const QString& text, const QKeySequence& shortcut,
                             std::function<void()> onTriggered, QAction::MenuRole role)
{
    QAction* action = menu->addAction(text);
    action->setShortcut(shortcut);
    action->setMenuRole(role);
    connect(action, &QAction::triggered, this, [onTriggered = std::move(onTriggered)] { onTriggered(); });
    return action;
}

QAction* EpgMenuBar::addCommand(QMenu* menu, const QString& text, const QKeySequence& shortcut, Cmd cmd)
{
    AppCommands* commands = m_context.commands;
    QAction* action = addItem(menu, text, shortcut, [commands, cmd] { commands->run(cmd); });
    action->setEnabled(commands->has(cmd));
    return action;
}

void EpgMenuBar::rebuild()
{
    m_rebuildPending = false;
    clear();
    for (QMenu* menu : std::as_const(m_menus))
        menu->deleteLater();
    m_menus.clear();

    SessionController* session = m_context.session;
    Navigation* navigation = m_context.navigation;
    const bool signedIn = session->signedIn();
    auto newMenu = [this](const QString& title) {
        QMenu* menu = addMenu(title);
        m_menus << menu;
        return menu;
    };

    QMenu* app = newMenu(QStringLiteral("Tavrel EPG"));
    addItem(
        app, QStringLiteral("About Tavrel EPG"), {},
        [this] { startDetached(showAbout(m_navigator ? m_navigator.data() : window()), QStringLiteral("About")); },
        QAction::AboutRole);
    if (signedIn) {
        app->addSeparator();
        addItem(
            app, QStringLiteral("Settings…"), QKeySequence(QStringLiteral("Ctrl+,")),
            [navigation] { navigation->go(Section::settings); }, QAction::PreferencesRole);
        addItem(app, QStringLiteral("Change Password…"), {}, [this, session] {
            if (m_navigator)
                startDetached(showChangePassword(m_navigator, session), QStringLiteral("Changing the password"));
        });
        addItem(app, QStringLiteral("Sign Out"), {},
                [session] { startDetached(session->signOut(), QStringLiteral("Signing out")); });
    }
    app->addSeparator();
    addItem(
        app, QStringLiteral("Quit Tavrel EPG"), QKeySequence::Quit, [this] {
            if (m_quit)
                m_quit();
            else
                QCoreApplication::quit();
        },
        QAction::QuitRole);

    if (signedIn) {
        QMenu* file = newMenu(QStringLiteral("File"));
        addCommand(file, QStringLiteral("New"), QKeySequence(QStringLiteral("Ctrl+N")), Cmd::newItem);
        addCommand(file, QStringLiteral("Save"), QKeySequence(QStringLiteral("Ctrl+S")), Cmd::save);

        QMenu* edit = newMenu(QStringLiteral("Edit"));
        addCommand(edit, QStringLiteral("Find"), QKeySequence(QStringLiteral("Ctrl+F")), Cmd::search);

        QMenu* view = newMenu(QStringLiteral("View"));
        addItem(view, navigation->sidebarVisible() ? QStringLiteral("Hide Sidebar") : QStringLiteral("Show Sidebar"),
                QKeySequence(QStringLiteral("Meta+Ctrl+S")), [navigation] { navigation->toggleSidebar(); });
        addCommand(view, QStringLiteral("Refresh"), QKeySequence(QStringLiteral("Ctrl+R")), Cmd::refresh);
        view->addSeparator();
        for (const SectionInfo& info : sectionInfos()) {
            const Section section = info.section;
            addItem(view, info.label, QKeySequence(QStringLiteral("Ctrl+%1").arg(int(section) + 1)),
                    [navigation, section] { navigation->go(section); });
        }
        view->addSeparator();
        addItem(view, QStringLiteral("Toggle Full Screen"), QKeySequence::FullScreen, [this] {
            QWidget* w = window();
            w->setWindowState(w->windowState() ^ Qt::WindowFullScreen);
        });
    }

    QMenu* windowMenu = newMenu(QStringLiteral("Window"));
    addItem(windowMenu, QStringLiteral("Minimize"), QKeySequence(QStringLiteral("Ctrl+M")),
            [this] { window()->showMinimized(); });
    addItem(windowMenu, QStringLiteral("Zoom"), {}, [this] {
        QWidget* w = window();
        w->setWindowState(w->windowState() ^ Qt::WindowMaximized);
    });
    windowMenu->addSeparator();
    addItem(windowMenu, QStringLiteral("Bring All to Front"), {}, [this] {
        window()->raise();
        window()->activateWindow();
    });
}

QMenu* EpgMenuBar::menuTitled(const QString& title) const
{
    for (QMenu* menu : m_menus)
        if (menu->title() == title)
            return menu;
    return nullptr;
}

QAction* EpgMenuBar::actionTitled(const QString& text) const
{
    for (QMenu* menu : m_menus)
        for (QAction* action : menu->actions())
            if (action->text() == text)
                return action;
    return nullptr;
}
