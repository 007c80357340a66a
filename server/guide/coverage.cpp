/*
 * Turns programme spans into hours of guide, merging them first so that overlapping programmes
 * count once.
 */
#include "guide/coverage.h"

namespace tavrel::server {

Coverage coverage(const std::vector<Interval>& spans, int64_t now)
{
    const auto merged = unite(spans);
    Coverage c;
    for (const Interval& i : merged) {
        // Touching spans are joined, so this end is the first gap; without a match hoursNow stays
        // 0.
        if (i.start <= now && now < i.end) {
            c.hoursNow = double(i.end - now) / 3600.0;
            break;
        }
    }
    c.hours24h = double(coveredSeconds(merged, now, now + 24 * 3600)) / 3600.0;
    c.hours7d = double(coveredSeconds(merged, now, now + 7 * 24 * 3600)) / 3600.0;
    return c;
}

}  // namespace tavrel::server
