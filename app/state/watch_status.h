#pragma once

#include <QString>

// The change stream's state as the sidebar footer shows it.
enum class WatchStatus { stopped, connecting, live, reconnecting };

inline QString watchStatusText(WatchStatus status)
{
    switch (status) {
    case WatchStatus::stopped:
        return QStringLiteral("Offline");
    case WatchStatus::connecting:
        return QStringLiteral("Connecting");
    case WatchStatus::live:
        return QStringLiteral("Live");
    case WatchStatus::reconnecting:
        return QStringLiteral("Reconnecting");
    }
    return {};
}
