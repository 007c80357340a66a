/*
 * Starts the desktop console. Application name, version and command line are settled first, then
 * the window is shown, and startApp receives it along with the platform services before the event
 * loop takes over. The exit code comes from that loop, except for a bad --appearance value, which
 * ends the program with 2 before any window exists.
 */
#include <cstdio>

#include <QApplication>
#include <QCommandLineParser>

#include "app_entry.h"
#include "kit/veltrum_theme.h"
#include "main_window.h"
#include "state/keychain_session_store.h"
#include "update/app_identity.h"
#include "util/selector_file_service.h"

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tavrel EPG"));
    const AppIdentity identity = AppIdentity::current();
    // Set before the parser runs, because --version prints this value and then exits inside
    // process().
    QApplication::setApplicationVersion(QStringLiteral("%1 (%2)").arg(identity.version).arg(identity.build));
    QApplication::setOrganizationDomain(QStringLiteral("veltrum.com"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("The Tavrel EPG console."));
    parser.addHelpOption();
    parser.addVersionOption();
    const QCommandLineOption screenshots(QStringLiteral("screenshot-dir"),
                                         QStringLiteral("Save a PNG of the window after each section change."),
                                         QStringLiteral("dir"));
    const QCommandLineOption appearance(QStringLiteral("appearance"),
                                        QStringLiteral("Force the light or dark appearance instead of the system's."),
                                        QStringLiteral("light|dark"));
    parser.addOption(screenshots);
    parser.addOption(appearance);
    parser.process(app);
    if (parser.isSet(appearance)) {
        const QString value = parser.value(appearance);
        if (value != QLatin1String("light") && value != QLatin1String("dark")) {
            fprintf(stderr, "tavrel-epg: --appearance takes light or dark, not \"%s\"\n", qPrintable(value));
            return 2;
        }
        // Forced before MainWindow is constructed, so the window never starts out in the system's
        // appearance.
        VeltrumTheme::instance()->setForcedBrightness(value == QLatin1String("dark") ? VeltrumBrightness::dark
                                                                                     : VeltrumBrightness::light);
    }

    MainWindow window;
    window.show();
    // The file service keeps a plain pointer to the window, which lives on main's stack until
    // exec() has returned.
    tavrel::PlatformServices services{
        std::make_shared<SelectorFileService>(&window),
        std::make_shared<KeychainSessionStore>(),
        // Queued: start-up may fail before the event loop runs.
        [](int code) {
            QMetaObject::invokeMethod(
                qApp, [code] { QCoreApplication::exit(code); }, Qt::QueuedConnection);
        },
    };
    tavrel::startApp(&window, std::move(services), {parser.value(screenshots)});
    return app.exec();
}
