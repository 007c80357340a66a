/*
 * Finds the release on offer and the reason for a forced update separately, then combines them at
 * the end. Each reason is looked for only while none has been found, so the order of the blocks is
 * the order of precedence.
 */
#include "update/update_decision.h"

UpdateDecision decide(qint64 build, const std::optional<AppEntry>& entry, std::optional<qint64> serverMinimum,
                      const std::optional<QString>& refusal)
{
    std::optional<Release> release;
    // Strictly newer: latest build 11 is offered to build 10 but not to build 11.
    if (entry && entry->latest.build > build)
        release = entry->latest;

    std::optional<QString> reason;
    if (entry && entry->minimum && entry->minimum->build > build) {
        reason = entry->minimum->reason.isEmpty()
                     ? QStringLiteral("This version is no longer supported (build %1, minimum %2).")
                           .arg(build)
                           .arg(entry->minimum->build)
                     : entry->minimum->reason;
    }
    if (!reason && entry) {
        for (const Withdrawn& withdrawn : entry->withdrawn) {
            // A withdrawal hits one exact build, while a minimum covers the builds below it.
            if (withdrawn.build == build) {
                reason = withdrawn.reason.isEmpty()
                             ? QStringLiteral("This version (build %1) has been withdrawn.").arg(build)
                             : withdrawn.reason;
                break;
            }
        }
    }
    if (!reason && serverMinimum && *serverMinimum > build) {
        reason =
            QStringLiteral("The server requires build %1 or newer (this is build %2).").arg(*serverMinimum).arg(build);
    }
    if (!reason && refusal)
        reason = refusal->isEmpty() ? QStringLiteral("The server refused this version.") : *refusal;

    // The release may be empty here, for example when the server's minimum is above this build but
    // there is no manifest entry.
    if (reason)
        return UpdateDecision{UpdateNeed::mandatory, *reason, release};
    if (release)
        return UpdateDecision{UpdateNeed::optional, QString(), release};
    return UpdateDecision{};
}
