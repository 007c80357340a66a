#include "ui/update/update_texts.h"

#include <cmath>

QString updateOfferTitle(const AppIdentity& identity, const std::optional<Release>& release)
{
    return release ? QStringLiteral("%1 %2 is available").arg(identity.name, release->version) : identity.name;
}

QString updateProgressText(UpdatePhase phase, const std::optional<double>& progress)
{
    switch (phase) {
    case UpdatePhase::idle:
        return QString();
    case UpdatePhase::checking:
        return QStringLiteral("Checking…");
    case UpdatePhase::downloading:
        return QStringLiteral("Downloading… %1%").arg(qint64(std::round(progress.value_or(0.0) * 100)));
    case UpdatePhase::verifying:
        return QStringLiteral("Checking the update…");
    case UpdatePhase::installing:
        return QStringLiteral("Restarting…");
    }
    return QString();
}
