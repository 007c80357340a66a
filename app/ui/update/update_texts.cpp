/*
 * Turns the updater's state into the translated sentences that the card and the blocking screen
 * share.
 */
#include "ui/update/update_texts.h"

#include <QCoreApplication>
#include <cmath>

QString updateOfferTitle(const AppIdentity& identity, const std::optional<Release>& release)
{
    // The two-argument arg fills both places in one pass, so a "%2" inside the name would not be
    // replaced.
    return release
               ? QCoreApplication::translate("UpdateTexts", "%1 %2 is available").arg(identity.name, release->version)
               : identity.name;
}

QString updateProgressText(UpdatePhase phase, const std::optional<double>& progress)
{
    switch (phase) {
    case UpdatePhase::idle:
        return QString();
    case UpdatePhase::checking:
        return QCoreApplication::translate("UpdateTexts", "Checking…");
    case UpdatePhase::downloading:
        // Progress is a fraction: 0.125 becomes 12.5 and is shown as 13 %. Before any progress is
        // known it reads 0 %.
        return QCoreApplication::translate("UpdateTexts", "Downloading… %1%")
            .arg(qint64(std::round(progress.value_or(0.0) * 100)));
    case UpdatePhase::verifying:
        return QCoreApplication::translate("UpdateTexts", "Checking the update…");
    case UpdatePhase::installing:
        return QCoreApplication::translate("UpdateTexts", "Restarting…");
    }
    return QString();
}
