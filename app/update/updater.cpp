/*
 * Runs the update as a small state machine. startCheck() and installNow() turn away requests that
 * come at the wrong moment, then launch a detached coroutine that reports through set(), which
 * emits changed(). Hints from server calls and the verified manifest both feed recompute(), and
 * its decision supplies the release to install. The updater may be destroyed while a coroutine
 * waits, so each one tests a QPointer to it after resuming, before touching members.
 */
#include "update/updater.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QSslCertificate>

#include "tavrel_profile.h"
#include "ui/detached_task.h"
#include "update/app_paths.h"
#include "update/installer.h"
#include "update/manifest_exception.h"
#include "update/manifest_fetch.h"
#include "update/seq_store.h"

namespace {

// The QPointer turns null when the updater is destroyed, so installed() then returns null and not
// a dangling pointer.
QPointer<Updater>& slot()
{
    static QPointer<Updater> updater;
    return updater;
}

// An unreadable resource gives an empty list, not an error.
QList<QSslCertificate> pilotCa()
{
    QFile file(QStringLiteral(":/assets/veltrum-ca.crt"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QSslCertificate::fromData(file.readAll(), QSsl::Pem);
}

std::optional<qint64> releaseBuild(const UpdateDecision& decision)
{
    return decision.release ? std::optional<qint64>(decision.release->build) : std::nullopt;
}

}  // namespace

UpdaterConfig UpdaterConfig::builtIn()
{
    const QList<QSslCertificate> ca = pilotCa();
    // canonicalFilePath() resolves symbolic links but is empty when the file does not exist, hence
    // the fallback to the absolute path below.
    const QFileInfo program(QCoreApplication::applicationFilePath());
    return UpdaterConfig{
        AppIdentity::current(),
        QUrl(QString::fromUtf8(tavrel::profile::kUpdateManifestUrl)),
        updateDirFor(),
        ManifestVerifier::builtIn(),
        program.canonicalFilePath().isEmpty() ? program.absoluteFilePath() : program.canonicalFilePath(),
        [ca](QUrl url) { return fetchManifest(std::move(url), ca); },
        [] { return std::make_unique<Installer>(AppIdentity::current(), updateDirFor()); },
        [] { QCoreApplication::exit(0); },
    };
}

Updater::Updater(UpdaterConfig config, QObject* parent)
    : QObject(parent)
    , m_config(std::move(config))
{
}

Updater::~Updater()
{
    // Unregisters only while this updater is still the observer, so that a successor's
    // registration survives.
    if (CallObserver::installed() == this)
        CallObserver::install(nullptr);
}

Updater* Updater::install(UpdaterConfig config)
{
    // The application object is the parent and therefore deletes the updater.
    auto updater = new Updater(std::move(config), QCoreApplication::instance());
    slot() = updater;
    CallObserver::install(updater);
    updater->checkAtLaunch();
    return updater;
}

Updater* Updater::installed()
{
    return slot().data();
}

void Updater::checkAtLaunch()
{
    startCheck(false);
}

void Updater::checkNow()
{
    startCheck(true);
}

void Updater::later()
{
    m_dismissed = true;
    emit changed();
}

void Updater::clearInfoAndError()
{
    set({.clearError = true, .clearInfo = true});
}

void Updater::installNow()
{
    // The location is tested last, because its first test writes a probe file.
    if (!m_decision.release || !m_entry) {
        set({.error = QStringLiteral("There is no newer version in the update store to install.")});
        return;
    }
    if (m_phase != UpdatePhase::idle)
        return;
    if (const std::optional<QString> problem = locationProblem()) {
        set({.error = *problem});
        return;
    }
    // No location problem means the running copy is a bundle.
    startDetached(install(appPathFromExecutable(m_config.executable).value_or(QString())),
                  QStringLiteral("Installing the update"));
}

QCoro::Task<> Updater::install(QString currentApp)
{
    QPointer<Updater> self(this);
    // Copied before the first suspension: a server hint can replace m_decision through recompute()
    // while the download runs.
    const Release release = *m_decision.release;
    const AppEntry entry = *m_entry;
    std::unique_ptr<Installer> installer = m_config.installer();
    set({.phase = UpdatePhase::downloading, .progress = 0.0, .clearError = true, .clearInfo = true});

    std::optional<QString> failure;
    try {
        const qint64 size = release.size;
        // The fraction uses the manifest's size and ignores the callback's own total: 25 received
        // of 100 gives 0.25.
        auto downloading = installer->download(release, [self, size](qint64 received, qint64) {
            if (self)
                self->set({.progress = double(received) / double(size)});
        });
        const QString archive = co_await std::move(downloading);
        if (!self)
            co_return;
        set({.phase = UpdatePhase::verifying});
        auto unpacking = installer->unpack(archive);
        const QString app = co_await std::move(unpacking);
        if (!self)
            co_return;
        auto checking = installer->check(app, entry, release);
        co_await std::move(checking);
        if (!self)
            co_return;
        set({.phase = UpdatePhase::installing});
        // The script waits for this process to exit, so it must be handed over before quit(). The
        // phase stays at installing, which blocks another check or installation while the
        // application closes.
        installer->handOff(currentApp, app);
        quit();
    } catch (const UpdateException& e) {
        failure = e.message();
    } catch (const std::exception& e) {
        failure = QStringLiteral("The update failed: %1").arg(QString::fromUtf8(e.what()));
    }
    // Without the return to idle, installNow() and startCheck() would turn away every later
    // attempt.
    if (failure && self)
        set({.phase = UpdatePhase::idle, .error = *failure});
}

void Updater::quit()
{
    // Calling an empty std::function would throw, so a configuration without one just does not
    // quit.
    if (m_config.quit)
        m_config.quit();
}

std::optional<QString> Updater::locationProblem() const
{
    // Probing writes a file beside the bundle: once per run is enough, the bundle does not
    // move while it runs.
    if (!m_locationProblem)
        m_locationProblem = installLocationProblem(appPathFromExecutable(m_config.executable));
    // The outer optional tells whether the probe has run and the inner one holds its answer, so
    // "no problem" is remembered too.
    return *m_locationProblem;
}

void Updater::observeCall(Part, const CallMetadata& metadata)
{
    const ServerSignals hints = ServerSignals::fromMetadata(metadata);
    if (hints.any())
        noteSignals(hints);
}

void Updater::noteSignals(const ServerSignals& hints)
{
    if (!hints.any())
        return;
    bool changedMinimum = false;
    if (hints.minimumBuild && hints.minimumBuild != m_serverMinimum) {
        m_serverMinimum = hints.minimumBuild;
        changedMinimum = true;
    }
    // Responses that repeat known values do not notify listeners again, and a hint that is absent
    // leaves the earlier value in place.
    if ((hints.refusal && hints.refusal != m_refusal) || changedMinimum) {
        if (hints.refusal)
            m_refusal = hints.refusal;
        recompute();
        emit changed();
    }
    const qint64 build = m_config.identity.build;
    // With build 10, an announced 10 stops here unless the update is already mandatory, while 11
    // goes on to the manifest.
    if ((!hints.latestBuild || *hints.latestBuild <= build) && m_decision.need != UpdateNeed::mandatory)
        return;
    // Each newly announced build, and the first mandatory state, asks the manifest once.
    const qint64 announced = hints.latestBuild.value_or(build);
    if (m_checkedBuilds.contains(announced))
        return;
    // The number stays in the set whatever the check brings, so later hints do not repeat it;
    // checkNow() does not consult the set.
    m_checkedBuilds.insert(announced);
    startCheck(false);
}

void Updater::set(Change change)
{
    if (change.phase)
        m_phase = *change.phase;
    m_progress = change.progress;
    // A new error wins over clearError; with neither, the old text stays. The info below follows
    // the same rule.
    if (change.error || change.clearError)
        m_error = change.error;
    if (change.info || change.clearInfo)
        m_info = change.info;
    emit changed();
}

void Updater::recompute()
{
    const std::optional<qint64> before = releaseBuild(m_decision);
    m_decision = decide(m_config.identity.build, m_entry, m_serverMinimum, m_refusal);
    // A dismissal holds for one offered build: moving from 11 to 12 shows the offer again, while
    // an unchanged 11 stays hidden.
    if (releaseBuild(m_decision) != before)
        m_dismissed = false;
}

void Updater::startCheck(bool explicitly)
{
    // m_checking is still true when checkManifest() announces the idle phase, so a listener
    // reacting to that signal cannot start a second check inside the first.
    if (m_checking || (m_phase != UpdatePhase::idle && m_phase != UpdatePhase::checking))
        return;
    startDetached(checkManifest(explicitly), QStringLiteral("Checking for updates"));
}

QCoro::Task<> Updater::checkManifest(bool explicitly)
{
    QPointer<Updater> self(this);
    m_checking = true;
    set({.phase = UpdatePhase::checking, .clearError = true, .clearInfo = true});

    std::optional<QString> failure;
    QByteArray text;
    try {
        auto fetched = m_config.fetch(m_config.manifestUrl);
        text = co_await std::move(fetched);
    } catch (const UpdateException& e) {
        failure = e.message();
    } catch (const std::exception& e) {
        failure = QStringLiteral("Cannot check for updates: %1").arg(QString::fromUtf8(e.what()));
    }
    // Placed after the handlers so that it covers a failed fetch as well; nothing below suspends
    // again.
    if (!self)
        co_return;

    if (!failure) {
        try {
            // Verification comes before any use of the content, the sequence number included.
            const Manifest manifest = m_config.verifier.verify(text);
            SeqStore seqStore(m_config.updateDir);
            const qint64 highest = seqStore.highest();
            // An equal number passes, so an unchanged manifest can be checked again: with 7
            // stored, 7 is accepted and 6 refused.
            if (manifest.seq < highest) {
                throw UpdateException(
                    QStringLiteral("The update manifest is older than one already seen (%1 < %2); it was refused.")
                        .arg(manifest.seq)
                        .arg(highest));
            }
            std::optional<AppEntry> entry = manifest.app(m_config.identity.id);
            // accept() throws when it cannot write. Running it before m_entry is assigned leaves
            // the previous entry and decision in force in that case.
            seqStore.accept(manifest.seq);
            m_entry = std::move(entry);
            recompute();
            set({.phase = UpdatePhase::idle});
            if (explicitly && m_decision.need == UpdateNeed::none) {
                set({.info = QStringLiteral("%1 is up to date (%2).")
                                 .arg(m_config.identity.name, m_config.identity.label())});
            } else if (explicitly && m_decision.need == UpdateNeed::optional) {
                // An explicit check brings back an offer hidden by later(), which recompute()
                // leaves hidden when the build is unchanged.
                m_dismissed = false;
                emit changed();
            }
        } catch (const UpdateException& e) {
            failure = e.message();
        } catch (const std::exception& e) {
            failure = QStringLiteral("Cannot check for updates: %1").arg(QString::fromUtf8(e.what()));
        }
    }
    // Cleared on success and failure alike, and before failCheck() notifies listeners, so they can
    // start a new check.
    m_checking = false;
    if (failure)
        failCheck(*failure, explicitly);
}

void Updater::failCheck(const QString& message, bool explicitly)
{
    // Both branches go back to idle, which installNow() requires; a quiet failure also drops any
    // older error.
    if (explicitly || m_decision.need == UpdateNeed::mandatory)
        set({.phase = UpdatePhase::idle, .error = message});
    else
        set({.phase = UpdatePhase::idle, .clearError = true});
}
