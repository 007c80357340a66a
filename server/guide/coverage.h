#pragma once

#include <cstdint>
#include <vector>

#include "guide/intervals.h"

namespace tavrel::server {

// Guide-health figures of one channel from the stretches its schedule covers.
struct Coverage {
    double hoursNow = 0;  // without a gap from now
    double hours24h = 0;
    double hours7d = 0;
};

Coverage coverage(const std::vector<Interval>& spans, int64_t now);

}  // namespace tavrel::server
