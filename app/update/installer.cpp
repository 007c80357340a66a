/*
 * Carries one release from its web address to a detached swap script. The caller awaits
 * download(), gives the archive path to unpack() and the resulting app path to check(), then calls
 * handOff(). Paths travel through return values and arguments, while the update folder, bundle
 * tools and TLS settings are shared by the object. Nothing records which steps have run, so the
 * caller must keep this order.
 */
#include "update/installer.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSaveFile>
#include <QSslCertificate>

#include <qcoro/qcorosignal.h>

#include "tavrel_profile.h"
#include "update/bundle_tools.h"
#include "update/release_download.h"
#include "update/update_exception.h"

namespace {

// The same key id and key that ManifestVerifier::builtIn() uses, here for the signature of the
// bundle.
BundleSignature::TrustedKeys builtInKeys()
{
    // A build without a configured key trusts none, so every bundle signature fails.
    if (QLatin1String(tavrel::profile::kUpdatePublicKey) == QLatin1String(tavrel::profile::kUpdateKeyPlaceholder))
        return {};
    return {
        {QString::fromLatin1(tavrel::profile::kUpdateKeyId), QString::fromLatin1(tavrel::profile::kUpdatePublicKey)}};
}

// Writes `bytes` to `path` in one step, readable, writable and runnable by the user alone.
void writeScript(const QString& path, const QByteArray& bytes)
{
    // QSaveFile writes to a temporary file and replaces `path` on commit, so a short write leaves
    // an existing script as it was. The permissions are set last, on the file now at `path`.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()
        || !QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner))
        throw UpdateException(Installer::tr("The update helper cannot be written (%1).").arg(file.errorString()));
}

}  // namespace

Installer::Installer(AppIdentity identity, QString updateDir)
    : Installer(std::move(identity), std::move(updateDir), platformBundleTools(builtInKeys()), defaultTls())
{
}

Installer::Installer(AppIdentity identity, QString updateDir, std::shared_ptr<BundleTools> tools, QSslConfiguration tls)
    : m_identity(std::move(identity))
    , m_updateDir(std::move(updateDir))
    , m_tools(std::move(tools))
    , m_tls(std::move(tls))
{
}

QSslConfiguration Installer::defaultTls()
{
    // This is a copy, so the process-wide default stays unchanged. If the resource cannot be
    // opened, the copy is returned without the extra authority.
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    QFile ca(QStringLiteral(":/assets/veltrum-ca.crt"));
    if (ca.open(QIODevice::ReadOnly))
        tls.addCaCertificates(QSslCertificate::fromData(ca.readAll()));
    return tls;
}

QCoro::Task<QString> Installer::download(Release release, std::function<void(qint64, qint64)> progress)
{
    // Strict mode rejects a malformed address instead of repairing it.
    const QUrl url(release.zipUrl, QUrl::StrictMode);
    if (!url.isValid() || url.scheme() != QLatin1String("https") || url.host().isEmpty())
        throw UpdateException(tr("The update address is not a secure web address."));
    if (!QDir().mkpath(m_updateDir))
        throw UpdateException(tr("The update folder %1 cannot be created.").arg(m_updateDir));
    // Build 42 of "tavrel-epg" is saved as "tavrel-epg-42.zip". Until its checksum is confirmed it
    // carries the ".part" ending, so an unfinished file does not take the final name.
    const QString archive = m_updateDir + QStringLiteral("/%1-%2.zip").arg(m_identity.id).arg(release.build);
    const QString part = archive + QStringLiteral(".part");
    QFile::remove(part);

    ReleaseDownload job(url, m_tls, part, release.size, std::move(progress));
    job.start();
    // Awaiting a signal that has already been emitted would not resume, so a finished job skips
    // the wait.
    if (!job.isDone()) {
        auto finished = qCoro(&job, &ReleaseDownload::done);
        co_await std::move(finished);
    }
    if (job.failure())
        throw UpdateException(*job.failure());
    // The job hashes the bytes as they arrive, so the file is not read again. Both texts are
    // lower-case hexadecimal, as Release::fromJson() lowers the announced one.
    if (job.sha256() != release.sha256) {
        QFile::remove(part);
        throw UpdateException(tr("The download does not match its checksum; it was discarded."));
    }
    // QFile::rename() does not overwrite, so an archive left by an earlier download of this build
    // has to go first.
    QFile::remove(archive);
    if (!QFile::rename(part, archive))
        throw UpdateException(tr("The update cannot be saved as %1.").arg(archive));
    co_return archive;
}

QCoro::Task<QString> Installer::unpack(QString archive)
{
    const QString staging = m_updateDir + QStringLiteral("/staging");
    // An app left in staging by an earlier run would otherwise count as a second one below.
    QDir(staging).removeRecursively();
    if (!QDir().mkpath(staging))
        throw UpdateException(tr("The update folder %1 cannot be created.").arg(staging));
    QCoro::Task<ToolOutcome> unpacking = m_tools->unpack(archive, staging);
    const ToolOutcome unpacked = co_await std::move(unpacking);
    if (!unpacked.ok)
        throw UpdateException(tr("The update could not be unpacked: ") + unpacked.firstLine);

    // Hidden folders are counted too, so ".Other.app" beside "App.app" makes two and the update is
    // refused. Symbolic links are not counted, as they could lead outside staging.
    const QStringList apps = QDir(staging).entryList(
        {QStringLiteral("*.app")}, QDir::Dirs | QDir::NoSymLinks | QDir::NoDotAndDotDot | QDir::Hidden);
    if (apps.size() != 1)
        throw UpdateException(tr("The update does not contain exactly one app."));
    const QString app = staging + QLatin1Char('/') + apps.first();
    QCoro::Task<> clearing = m_tools->clearQuarantine(app);
    co_await std::move(clearing);
    co_return app;
}

// Returns nothing: completing without an exception is the approval. The bundle's own property list
// is compared first, the signature last.
QCoro::Task<void> Installer::check(QString app, AppEntry entry, Release release)
{
    const QString plist = app + QStringLiteral("/Contents/Info.plist");
    const QString identifierKey = QStringLiteral("CFBundleIdentifier");
    QCoro::Task<std::optional<QString>> readingIdentifier = m_tools->infoValue(plist, identifierKey);
    const std::optional<QString> identifier = co_await std::move(readingIdentifier);
    if (!identifier)
        throw UpdateException(tr("The update has no %1.").arg(identifierKey));
    const QString found = identifier->trimmed();
    // The bundle must match both this app's identity and the manifest entry; agreeing with one of
    // them is not enough.
    if (found != m_identity.bundleId || found != entry.bundleId)
        throw UpdateException(tr("The update is for another app (%1), not %2.").arg(found, m_identity.bundleId));

    const QString versionKey = QStringLiteral("CFBundleVersion");
    QCoro::Task<std::optional<QString>> readingBuild = m_tools->infoValue(plist, versionKey);
    const std::optional<QString> build = co_await std::move(readingBuild);
    if (!build)
        throw UpdateException(tr("The update has no %1.").arg(versionKey));
    // The build is compared as text: for release build 42, " 42 " passes after trimming, but "042"
    // and "42.0" do not.
    if (build->trimmed() != QString::number(release.build))
        throw UpdateException(
            tr("The update is build %1, not the announced build %2.").arg(build->trimmed()).arg(release.build));

    QCoro::Task<ToolOutcome> verifying = m_tools->verifySignature(app);
    const ToolOutcome signature = co_await std::move(verifying);
    if (!signature.ok)
        throw UpdateException(tr("The update failed its signature check: ") + signature.firstLine);
}

// Does not check `newApp` itself, so check() must have completed for it. On return the helper is
// running and waits for the process to quit.
void Installer::handOff(QString currentApp, QString newApp, qint64 appPid)
{
    if (!QDir().mkpath(m_updateDir))
        throw UpdateException(tr("The update folder %1 cannot be created.").arg(m_updateDir));
    const SwapHelper helper = m_tools->swapHelper(m_updateDir);
    const QString script = m_updateDir + QStringLiteral("/helper.sh");
    writeScript(script, helper.script);
    // An empty opener means there is nothing to write, and openCommand is passed on as it stands.
    if (!helper.opener.isEmpty())
        writeScript(helper.openCommand, helper.opener);
    // The shell takes the script as $0, so the script sees the process id as $1, the running app
    // as $2, the new app as $3, the folder for the previous app as $4, the open command as $5 and
    // the log as $6. Changing this order means changing the helper script as well.
    const QStringList arguments{script,
                                QString::number(appPid > 0 ? appPid : QCoreApplication::applicationPid()),
                                currentApp,
                                newApp,
                                m_updateDir + QStringLiteral("/previous"),
                                helper.openCommand,
                                m_updateDir + QStringLiteral("/helper.log")};
    // Detached, because the helper has to outlive this process.
    if (!QProcess::startDetached(QStringLiteral("/bin/sh"), arguments))
        throw UpdateException(tr("The update helper could not be started."));
}
