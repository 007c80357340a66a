#include "ui/epg_app.h"

#include <QBoxLayout>
#include <QDir>
#include <QTimer>

#include "kit/veltrum_app.h"
#include "kit/veltrum_layout.h"
#include "state/app_commands.h"
#include "state/navigation.h"
#include "state/session_controller.h"
#include "state/workspace_scope.h"
#include "ui/detached_task.h"
#include "ui/epg_menu_bar.h"
#include "ui/root.h"
#include "ui/section_info.h"
#include "ui/shell.h"
#include "ui/update/update_host.h"
#include "util/file_service.h"

namespace {
// Long enough for a section's first load against a local server to be drawn.
constexpr int kScreenshotDelayMs = 1500;
}  // namespace

using namespace VeltrumLayout;

EpgApp::EpgApp(std::unique_ptr<SessionController> session, std::shared_ptr<FileService> files, Options options,
               QWidget* parent)
    : QWidget(parent)
    , m_session(std::move(session))
    , m_files(std::move(files))
    , m_navigation(std::make_unique<Navigation>())
    , m_commands(std::make_unique<AppCommands>())
    , m_options(std::move(options))
{
    m_scope = std::make_unique<WorkspaceScope>(m_session.get());
    m_context = {m_session.get(), m_navigation.get(), m_commands.get(), m_files.get(), m_scope.get()};

    // Restoring marks the session as restoring before its first wait, so the root starts
    // on "Signing in…" rather than flashing the login screen.
    startDetached(m_session->restore(), QStringLiteral("Restoring the session"));

    m_root = new Root(m_context);
    m_app = new VeltrumApp(tr("Tavrel EPG"), m_root, VeltrumThemeData{VeltrumLook::macos});
    m_menuBar = new EpgMenuBar(m_context, QPointer<QWidget>(m_app), m_options.quit);
    QBoxLayout* column = Column{m_app}.layout();
    column->setMenuBar(m_menuBar);
    auto content = new QWidget;
    content->setLayout(column);
    // The update card and the blocking screen lie over everything, the menus too.
    m_updateHost = new UpdateHost(content);
    Column{m_updateHost}.attachTo(this);

    if (!m_options.screenshotDir.isEmpty()) {
        QDir().mkpath(m_options.screenshotDir);
        connect(m_root, &Root::shellShown, this, [this](Shell* shell) {
            connect(shell, &Shell::sectionShown, this, &EpgApp::screenshotLater);
            screenshotLater();
        });
    }
}

EpgApp::~EpgApp()
{
    // The screens unbind their commands and drop their store connections as they go, so
    // they go first, while the registry, the scope and the session still exist.
    delete m_menuBar;
    delete m_app;
    m_commands->dispose();
    m_scope->dispose();
}

QString EpgApp::screenshotPath(const QString& dir, const QString& id)
{
    return QDir(dir).filePath(id + QStringLiteral(".png"));
}

void EpgApp::screenshotLater()
{
    const Section section = m_navigation->section();
    QTimer::singleShot(kScreenshotDelayMs, this, [this, section] {
        // Only if that section is still what the shell shows.
        auto shell = qobject_cast<Shell*>(m_root->current());
        if (!shell || shell->shownSection() != section)
            return;
        window()->grab().save(screenshotPath(m_options.screenshotDir, sectionInfo(section).id));
    });
}
