#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "veltrum/epg/v1/schedule.pb.h"

// The demo's fictional channels and the programmes their feeds carry. A day's programmes
// are the same whenever they are asked for, so the seeded guide and the feeds the demo
// feed host serves agree, and a fetch finds only the changes the host makes on purpose.
namespace tavrel::server {

struct DemoChannel {
    const char* id;
    const char* name;
    const char* kind;  // picks the programme list
    int mode;
    int sourceState;
};

const std::vector<DemoChannel>& demoChannels();

// The Manila midnight at or before `t`.
int64_t manilaMidnight(int64_t t);

// Programmes of channel `index` for the Manila days from the one holding `from` to the
// one holding `to - 1`, without gaps; each day ends at midnight.
std::vector<veltrum::epg::v1::Event> demoProgrammes(size_t index, int64_t from, int64_t to);

}  // namespace tavrel::server
