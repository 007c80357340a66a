#pragma once

#include <functional>
#include <memory>
#include <optional>

#include <QObject>
#include <QSet>
#include <QString>
#include <QUrl>

#include <qcoro/qcorotask.h>

#include "api/call_observer.h"
#include "update/app_entry.h"
#include "update/app_identity.h"
#include "update/manifest_verifier.h"
#include "update/server_signals.h"
#include "update/update_decision.h"

class Installer;

enum class UpdatePhase { idle, checking, downloading, verifying, installing };

// What an updater is built from: the build's values, or a test's.
struct UpdaterConfig {
    AppIdentity identity;
    QUrl manifestUrl;
    QString updateDir;  // sequence file, downloads, staging, swap script
    ManifestVerifier verifier;
    QString executable;  // the running program, to find its bundle
    // GETs the manifest; fails with UpdateException.
    std::function<QCoro::Task<QByteArray>(QUrl)> fetch;
    // A new installer for one installation.
    std::function<std::unique_ptr<Installer>()> installer;
    // Asks the application to quit (after handing the new bundle to the swap script).
    std::function<void()> quit;

    // This build: the profile's identity, manifest address and key, the update directory,
    // and an HTTPS fetch that trusts the system's roots and the pilot CA.
    static UpdaterConfig builtIn();
};

// The console's self-update controller, one per process: checks the signed manifest at
// launch and on request, reads the update hints of every gRPC response, decides whether an
// update is unnecessary, optional or mandatory, remembers the highest manifest sequence
// number it accepted, and drives the installation. Observed by the update UI and the menu.
class Updater : public QObject, public CallObserver {
    Q_OBJECT
public:
    explicit Updater(UpdaterConfig config, QObject* parent = nullptr);
    ~Updater() override;

    // Creates the process's updater, makes it the observer of every call and the one the
    // UI and the menu find, and starts the launch check without waiting. Called once at
    // start-up, before any window.
    static Updater* install(UpdaterConfig config);
    // The installed updater, or none.
    static Updater* installed();

    const AppIdentity& identity() const { return m_config.identity; }
    const UpdateDecision& decision() const { return m_decision; }
    UpdatePhase phase() const { return m_phase; }
    const std::optional<double>& progress() const { return m_progress; }
    const std::optional<QString>& error() const { return m_error; }
    const std::optional<QString>& info() const { return m_info; }
    bool dismissed() const { return m_dismissed; }
    const std::optional<AppEntry>& entry() const { return m_entry; }
    bool checking() const { return m_checking; }
    const QString& updateDir() const { return m_config.updateDir; }

    // Checks in the background: a failure shows only while an update is mandatory.
    void checkAtLaunch();
    // "Check for Updates…": shows the outcome, also when there is nothing new.
    void checkNow();
    // Hides the optional offer until another release arrives or the user checks.
    void later();
    void clearInfoAndError();
    // Downloads, verifies and unpacks the offered release, hands it to the swap script and
    // quits; a failure leaves this copy running, with the failure as the error.
    void installNow();
    void quit();
    // Why this copy cannot replace itself, or none.
    std::optional<QString> locationProblem() const;
    // Hints from one response of the server.
    void noteSignals(const ServerSignals& hints);

    void observeCall(Part part, const CallMetadata& metadata) override;

signals:
    void changed();

private:
    // A change of state: the fields given replace the current ones; progress is always
    // replaced; then listeners are notified.
    struct Change {
        std::optional<UpdatePhase> phase = {};
        std::optional<double> progress = {};
        std::optional<QString> error = {};
        std::optional<QString> info = {};
        bool clearError = false;
        bool clearInfo = false;
    };
    void set(Change change);
    void recompute();
    void startCheck(bool explicitly);
    QCoro::Task<> checkManifest(bool explicitly);
    void failCheck(const QString& message, bool explicitly);
    QCoro::Task<> install(QString currentApp);

    UpdaterConfig m_config;
    UpdateDecision m_decision;
    UpdatePhase m_phase = UpdatePhase::idle;
    std::optional<double> m_progress;
    std::optional<QString> m_error;
    std::optional<QString> m_info;
    bool m_dismissed = false;
    std::optional<AppEntry> m_entry;
    std::optional<qint64> m_serverMinimum;
    std::optional<QString> m_refusal;
    QSet<qint64> m_checkedBuilds;
    bool m_checking = false;
    mutable std::optional<std::optional<QString>> m_locationProblem;
};
