#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "guide/intervals.h"
#include "storage/records.h"

// How layers combine into the schedule a viewer sees: hand edits over CSV over weekly
// patterns over the feed. A lower-layer programme that higher layers cover completely is
// left out; what remains is ordered by layer, then start, so higher layers draw last.
namespace tavrel::server {

struct Resolution {
    std::vector<size_t> shown;  // indices into the rows, in drawing order
    std::vector<Interval> gaps;
};

// `rows` may reach outside [from, to): coverage is judged on each programme's whole span,
// so the answer does not depend on where the window is cut. Only the rows' places are
// read, never their data.
Resolution resolveLayers(const std::vector<EventRow>& rows, int64_t from, int64_t to);

}  // namespace tavrel::server
