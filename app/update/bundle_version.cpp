/*
 * Identifies the bundle an executable runs from: the executable's path leads to the app folder,
 * and that to its property list, where the identifier must match before version and build are
 * read.
 */
#include "update/bundle_version.h"

#include "update/app_paths.h"
#include "update/info_plist.h"

std::optional<BundleVersion> bundleVersionOf(const QString& executable, const QString& bundleId)
{
    const std::optional<QString> app = appPathFromExecutable(executable);
    if (!app)
        return std::nullopt;
    const std::optional<InfoPlist> info = InfoPlist::load(*app + QStringLiteral("/Contents/Info.plist"));
    // A missing identifier compares as an empty string.
    if (!info || info->value(QStringLiteral("CFBundleIdentifier")).value_or(QString()).trimmed() != bundleId)
        return std::nullopt;
    const QString version = info->value(QStringLiteral("CFBundleShortVersionString")).value_or(QString()).trimmed();
    bool ok = false;
    // Surrounding blanks are dropped: " 42 " gives 42, while "1.2", "0" or a missing value yields
    // no version at all.
    const qint64 build = info->value(QStringLiteral("CFBundleVersion")).value_or(QString()).trimmed().toLongLong(&ok);
    if (version.isEmpty() || !ok || build <= 0)
        return std::nullopt;
    return BundleVersion{version, build};
}
