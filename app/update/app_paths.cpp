/*
 * Derives the app bundle from a path string, tests the bundle's folder with a trial write, and
 * builds the update directory from the environment. Only the trial write touches the disk; nothing
 * is cached between calls.
 */
#include "update/app_paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

namespace {

// Names the update directory, so a new value makes the updater look in a different folder.
const QString kBundleId = QStringLiteral("com.veltrum.tavrel-epg");

QString moveToApplications()
{
    return QCoreApplication::translate("Update", "Move Tavrel EPG to Applications first, then open it from there.");
}

}  // namespace

std::optional<QString> appPathFromExecutable(const QString& executable)
{
    // "/opt/X.app/Contents/bin/p" splits into "", "opt", "X.app", "Contents", "bin", "p". The
    // match is at index 2, and the leading empty part gives the joined result "/opt/X.app" its
    // slash back.
    const QStringList parts = executable.split(QLatin1Char('/'));
    for (qsizetype i = parts.size() - 1; i >= 0; --i) {
        if (!parts[i].endsWith(QLatin1String(".app")))
            continue;
        // Only the last ".app" component counts, whatever follows it.
        if (i + 2 < parts.size() && parts[i + 1] == QLatin1String("Contents"))
            return parts.mid(0, i + 1).join(QLatin1Char('/'));
        return std::nullopt;
    }
    return std::nullopt;
}

std::optional<QString> installLocationProblem(const std::optional<QString>& appPath)
{
    if (!appPath)
        return QCoreApplication::translate(
            "Update", "This copy of Tavrel EPG is not running from an app bundle, so it cannot update itself.");
    if (appPath->startsWith(QLatin1String("/Volumes/")) || appPath->contains(QLatin1String("/AppTranslocation/")))
        return moveToApplications();

    // The swap needs to write into the bundle's folder: try it with a one-byte file.
    const qsizetype slash = appPath->lastIndexOf(QLatin1Char('/'));
    // "/opt/X.app" gives "/opt", "/X.app" gives "/", and a bare "X.app" gives ".".
    const QString parent = slash > 0 ? appPath->left(slash) : (slash == 0 ? QStringLiteral("/") : QStringLiteral("."));
    QFile probe(
        QDir(parent).filePath(QStringLiteral(".veltrum-update-probe-%1").arg(QCoreApplication::applicationPid())));
    // The process id in the name keeps two running copies off each other's probe.
    const bool written = probe.open(QIODevice::WriteOnly | QIODevice::Truncate) && probe.write("x", 1) == 1;
    probe.close();
    // Removal must work too, because the swap takes the bundle out of this folder.
    const bool removed = probe.remove();
    if (!written || !removed)
        return moveToApplications();
    return std::nullopt;
}

QString updateDirFor()
{
    const QString home = qEnvironmentVariable("HOME");
#ifdef Q_OS_MACOS
    return home + QStringLiteral("/Library/Application Support/") + kBundleId + QStringLiteral("/update");
#else
    // The XDG base directory rules ignore a relative XDG_DATA_HOME.
    QString data = qEnvironmentVariable("XDG_DATA_HOME");
    // An unset variable reads as empty and takes this branch as well.
    if (!data.startsWith(QLatin1Char('/')))
        data = home + QStringLiteral("/.local/share");
    return data + QLatin1Char('/') + kBundleId + QStringLiteral("/update");
#endif
}
