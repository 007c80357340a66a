/*
 * Looks up one app in the manifest's table and parses its entry on request, so a broken entry
 * affects just the app that asks for it.
 */
#include "update/manifest.h"

#include "update/manifest_exception.h"

std::optional<AppEntry> Manifest::app(const QString& appId) const
{
    const auto entry = apps.find(appId.toStdString());
    if (entry == apps.end())
        return std::nullopt;
    if (!entry->is_object())
        throw ManifestException(QStringLiteral("The entry for %1 is not readable.").arg(appId));
    return AppEntry::fromJson(*entry);
}
