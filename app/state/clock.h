#pragma once

#include <functional>

#include <QDateTime>

// Where the console reads the current instant (UTC). The session controller holds one and
// hands it to whoever needs "now", so tests can move time by hand.
using Clock = std::function<QDateTime()>;

inline Clock systemClock()
{
    return [] { return QDateTime::currentDateTimeUtc(); };
}
