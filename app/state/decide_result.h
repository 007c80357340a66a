#pragma once

#include <utility>
#include <vector>

#include <QString>
#include <QtGlobal>

// The outcome of deciding several revisions: how many succeeded, and for each that failed
// its id and the message, in the order the failures happened.
struct DecideResult {
    int done = 0;
    std::vector<std::pair<qint64, QString>> failed;
};
