/*
 * Starts the application as a detached coroutine: it sets up gRPC and the updater, loads the
 * certificate authority, then builds the session and the main widget. The order matters, since
 * both the identity client and the session's API take the loaded certificate. The window may be
 * destroyed while the certificate loads, so it is held weakly and checked afterwards.
 */
#include "app_entry.h"

#include <exception>

#include <QMainWindow>
#include <QPointer>

#include "api/api_error.h"
#include "api/grpc_epg_api.h"
#include "api/grpc_library.h"
#include "api/pilot_ca.h"
#include "identity/identity_sign_in.h"
#include "state/session_controller.h"
#include "state/session_store.h"
#include "ui/detached_task.h"
#include "ui/epg_app.h"
#include "update/updater.h"
#include "util/file_service.h"

namespace tavrel {

namespace {

QCoro::Task<> start(QPointer<QMainWindow> window, PlatformServices services, StartOptions options)
{
    // One process-wide reference, so that closing a session's channels never shuts gRPC
    // down under the next session.
    holdGrpcLibrary();
    // Before the first channel exists, so that every call is observed for update hints.
    UpdaterConfig updates = UpdaterConfig::builtIn();
    // The updater's quit takes no exit code, so quitting through it reports 0.
    updates.quit = [quit = services.quit] { quit(0); };
    Updater::install(std::move(updates));

    QByteArray ca;
    std::exception_ptr failure;
    try {
        ca = co_await loadPilotCa();
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        qCritical("Tavrel EPG cannot start: %s", qPrintable(ApiError::from(failure).message()));
        services.quit(1);
        co_return;
    }
    // The QPointer is null if the window was destroyed during the await above.
    if (!window)
        co_return;

    IdentitySignIn identity = IdentitySignIn::grpc(ca);
    auto session =
        std::make_unique<SessionController>(GrpcEpgApi::factory(ca), services.credentials, std::move(identity));
    auto quit = services.quit;
    auto app =
        new EpgApp(std::move(session), services.files, EpgApp::Options{[quit] { quit(0); }, options.screenshotDir});
    // The window takes ownership of the widget, so nothing here deletes it.
    window->setCentralWidget(app);
}

}  // namespace

void startApp(QMainWindow* window, PlatformServices services, StartOptions options)
{
    startDetached(start(QPointer<QMainWindow>(window), std::move(services), std::move(options)),
                  QStringLiteral("Starting"));
}

}  // namespace tavrel
