#pragma once

#include <functional>

#include <QMenuBar>
#include <QPointer>

#include "state/cmd.h"
#include "ui/app_context.h"

class QAction;
class QMenu;

// The window's menus. The File, Edit and View menus and the account items exist only
// while signed in. New, Save, Find and Refresh know no screen: they are enabled while the
// shown screen binds the command and run it when chosen. Rebuilt after every change of the
// session, the navigation or the bound commands (once per turn of the event loop, so an
// item is never deleted while it is being triggered). Shortcuts use Ctrl for the Command
// key and Meta for Control, which Qt maps to ⌘ and ⌃ on macOS and to Ctrl and Super on
// Linux.
//
// While a modal surface (a sheet, dialog or pop-up menu) is open in the window, the items
// that would act on the screen beneath it are disabled, so their shortcuts do nothing
// there either; quitting and the window's own items stay.
class EpgMenuBar : public QMenuBar {
    Q_OBJECT
public:
    // `navigator` is where sheets opened from the menus appear; `quit` asks the host to
    // quit.
    EpgMenuBar(AppContext context, QPointer<QWidget> navigator, std::function<void()> quit, QWidget* parent = nullptr);

    // The menu with that title, or none.
    QMenu* menuTitled(const QString& title) const;
    // The item with that text in any menu, or none.
    QAction* actionTitled(const QString& text) const;

    void rebuild();

private:
    void scheduleRebuild();
    void applyTheme();
    QAction* addCommand(QMenu* menu, const QString& text, const QKeySequence& shortcut, Cmd cmd);
    QAction* addItem(QMenu* menu, const QString& text, const QKeySequence& shortcut, std::function<void()> onTriggered,
                     QAction::MenuRole role = QAction::NoRole);
    // An item that acts on the screen: enabled while `available` holds and no modal
    // surface is open.
    QAction* addScreenItem(QMenu* menu, const QString& text, const QKeySequence& shortcut,
                           std::function<void()> onTriggered, std::function<bool()> available = {},
                           QAction::MenuRole role = QAction::NoRole);
    bool modalOpen() const;
    void applyModal();

    AppContext m_context;
    QPointer<QWidget> m_navigator;
    std::function<void()> m_quit;
    QList<QMenu*> m_menus;
    QList<std::pair<QPointer<QAction>, std::function<bool()>>> m_screenItems;
    bool m_rebuildPending = false;
};
