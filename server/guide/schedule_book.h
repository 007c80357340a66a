#pragma once

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "auth/caller.h"
#include "guide/layer_resolver.h"
#include "veltrum/epg/v1/schedule.pb.h"

namespace tavrel::server {

class ChangeSink;
class Storage;

// The schedule a viewer sees in a window: its programmes in drawing order, each as stored
// (a serialised veltrum.epg.v1.Event), and the stretches nothing covers.
struct ResolvedSchedule {
    std::vector<std::string> events;
    std::vector<Interval> gaps;
};

// A channel's schedule: reading the resolved view and the hand edits people make.
class ScheduleBook {
public:
    ScheduleBook(Storage& storage, ChangeSink& sink)
        : m_storage(storage)
        , m_sink(sink)
    {
    }

    ResolvedSchedule get(const std::string& channelId, int64_t from, int64_t to);
    veltrum::epg::v1::Event create(const Caller& caller, veltrum::epg::v1::Event event, bool locked, int64_t now);
    veltrum::epg::v1::Event update(const Caller& caller, const veltrum::epg::v1::Event& event, int64_t expectedVersion,
                                   bool acknowledgeConflict, int64_t now);
    void remove(const Caller& caller, const std::string& id, int64_t expectedVersion, int64_t now);
    veltrum::epg::v1::Event setLock(const Caller& caller, const std::string& id, bool locked, int64_t expectedVersion,
                                    int64_t now);

private:
    Storage& m_storage;
    ChangeSink& m_sink;
};

// A short JSON description of a programme for audit details.
nlohmann::json describeEvent(const veltrum::epg::v1::Event& event);

}  // namespace tavrel::server
