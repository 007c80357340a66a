/*
 * Provides the interval arithmetic for schedules. unite() brings intervals into a normal form,
 * sorted, without empty ones and with a gap between neighbours. covers(), holes() and
 * coveredSeconds() take a list in that form and do not check it, so raw spans have to pass through
 * unite() first.
 */
#include "guide/intervals.h"

#include <algorithm>
#include <iterator>

namespace tavrel::server {

namespace {
// Ends are left out of the order because unite() takes the larger end when it merges.
bool startsFirst(const Interval& a, const Interval& b)
{
    return a.start < b.start;
}
}  // namespace

std::vector<Interval> unite(std::vector<Interval> intervals)
{
    if (!std::is_sorted(intervals.begin(), intervals.end(), startsFirst))
        std::sort(intervals.begin(), intervals.end(), startsFirst);
    std::vector<Interval> out;
    for (const Interval& i : intervals) {
        if (i.end <= i.start)
            continue;
        // Sorting by start means an interval can only join the last one written. The maximum
        // matters for nested ones: [0,10) followed by [2,5) must still end at 10.
        if (!out.empty() && i.start <= out.back().end)
            out.back().end = std::max(out.back().end, i.end);
        else
            out.push_back(i);
    }
    return out;
}

std::vector<Interval> unite(const std::vector<Interval>& a, const std::vector<Interval>& b)
{
    std::vector<Interval> both;
    both.reserve(a.size() + b.size());
    // Two sorted inputs are merged in linear time, and the call below then finds the result in
    // order and skips its sort.
    if (std::is_sorted(a.begin(), a.end(), startsFirst) && std::is_sorted(b.begin(), b.end(), startsFirst)) {
        std::merge(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(both), startsFirst);
    } else {
        both = a;
        both.insert(both.end(), b.begin(), b.end());
    }
    return unite(std::move(both));
}

bool covers(const std::vector<Interval>& union_, int64_t start, int64_t end)
{
    // An empty stretch counts as covered, even by an empty union.
    if (end <= start)
        return true;
    // The last merged interval that starts at or before `start`.
    auto it = std::upper_bound(union_.begin(), union_.end(), start,
                               [](int64_t value, const Interval& i) { return value < i.start; });
    if (it == union_.begin())
        return false;
    // Merged intervals have gaps between them, so this is the only one that could hold the whole
    // stretch.
    --it;
    return it->start <= start && it->end >= end;
}

// The cursor marks how far the window is dealt with. For [2,4) and [6,9) in the window [3,8) it
// moves from 3 to 4, reports the hole [4,6), then reaches 9 and stops.
std::vector<Interval> holes(const std::vector<Interval>& union_, int64_t from, int64_t to)
{
    std::vector<Interval> out;
    int64_t cursor = from;
    for (const Interval& i : union_) {
        if (i.end <= cursor)
            continue;
        if (i.start >= to)
            break;
        if (i.start > cursor)
            out.push_back({cursor, i.start});
        cursor = std::max(cursor, i.end);
        if (cursor >= to)
            break;
    }
    if (cursor < to)
        out.push_back({cursor, to});
    return out;
}

// Clips each interval to the window and adds up what is left; overlapping input would be counted
// twice.
int64_t coveredSeconds(const std::vector<Interval>& union_, int64_t from, int64_t to)
{
    int64_t total = 0;
    for (const Interval& i : union_) {
        const int64_t s = std::max(i.start, from);
        const int64_t e = std::min(i.end, to);
        if (e > s)
            total += e - s;
    }
    return total;
}

}  // namespace tavrel::server
