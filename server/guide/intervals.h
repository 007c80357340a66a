#pragma once

#include <cstdint>
#include <vector>

// Half-open time intervals [start, end) in seconds and the unions the schedule rules need.
namespace tavrel::server {

struct Interval {
    int64_t start = 0;
    int64_t end = 0;
    bool operator==(const Interval&) const = default;
};

// Sorted, merged and without empty intervals; touching intervals join. Input already in
// order of start is not sorted again.
std::vector<Interval> unite(std::vector<Interval> intervals);
std::vector<Interval> unite(const std::vector<Interval>& a, const std::vector<Interval>& b);
// True when [start, end) lies inside the merged `union_`.
bool covers(const std::vector<Interval>& union_, int64_t start, int64_t end);
// The parts of [from, to) outside the merged `union_`.
std::vector<Interval> holes(const std::vector<Interval>& union_, int64_t from, int64_t to);
// Seconds of [from, to) inside the merged `union_`.
int64_t coveredSeconds(const std::vector<Interval>& union_, int64_t from, int64_t to);

}  // namespace tavrel::server
