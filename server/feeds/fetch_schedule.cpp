/*
 * Runs a background thread that waits out a first delay, then fetches the due channels round after
 * round until stop(). run() keeps the timing, while round() shares the list from dueChannels()
 * among short-lived worker threads that call the desk. m_stopping, guarded by m_mutex, ends both
 * the sleeps and the handing out of channels.
 */
#include "feeds/fetch_schedule.h"

#include <algorithm>
#include <atomic>

#include "clock.h"
#include "feeds/fetch_desk.h"
#include "log.h"
#include "service_error.h"
#include "storage/storage.h"
#include "veltrum/epg/v1/channels.pb.h"

namespace tavrel::server {

FetchSchedule::FetchSchedule(Storage& storage, FetchDesk& desk, std::chrono::seconds every, int parallel,
                             std::chrono::seconds firstDelay)
    : m_storage(storage)
    , m_desk(desk)
    , m_every(every)
    , m_parallel(std::max(1, parallel))
    , m_firstDelay(firstDelay)
{
}

FetchSchedule::~FetchSchedule()
{
    stop();
}

void FetchSchedule::start()
{
    // A thread that is still joinable means the job is already started, so a second call changes
    // nothing.
    if (m_every.count() > 0 && !m_thread.joinable())
        m_thread = std::thread([this] { run(); });
}

void FetchSchedule::stop()
{
    {
        // The flag is set under the mutex so that sleepFor cannot miss the wake-up between testing
        // it and blocking. The lock is released before the join, because the job's threads take it
        // too.
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_all();
    if (m_thread.joinable())
        m_thread.join();
}

bool FetchSchedule::sleepFor(std::chrono::steady_clock::duration d)
{
    std::unique_lock lock(m_mutex);
    // The predicate is tested before waiting, so a stop that came earlier ends the sleep at once.
    return !m_wake.wait_for(lock, d, [this] { return m_stopping; });
}

std::vector<std::string> FetchSchedule::dueChannels(Storage& storage)
{
    std::vector<std::string> out;
    storage.read([&](Transaction& tx) {
        for (const auto& c : tx.channels())
            if (c.mode != veltrum::epg::v1::CHANNEL_MODE_MANUAL && !c.primarySourceId.empty())
                out.push_back(c.id);
    });
    return out;
}

void FetchSchedule::run()
{
    if (!sleepFor(m_firstDelay))
        return;
    do {
        const auto begun = std::chrono::steady_clock::now();
        try {
            round();
        } catch (const std::exception& e) {
            logLine(std::string("fetch round failed: ") + e.what());
        }
        // The interval counts from the start of the round: with 1800 s between rounds, one that
        // took 300 s is followed by a 1500 s sleep. A round that overran still leaves a pause of
        // one second.
        const auto next = begun + m_every;
        if (!sleepFor(std::max<std::chrono::steady_clock::duration>(next - std::chrono::steady_clock::now(),
                                                                    std::chrono::seconds(1))))
            return;
    } while (true);
}

void FetchSchedule::round()
{
    const auto channels = dueChannels(m_storage);
    std::atomic<size_t> next{0};
    std::atomic<int> failed{0};
    auto work = [&] {
        // Each worker claims the next index atomically, so no channel is handed out twice in a
        // round.
        for (size_t i = next++; i < channels.size(); i = next++) {
            {
                std::lock_guard lock(m_mutex);
                if (m_stopping)
                    return;
            }
            try {
                m_desk.fetchChannel(channels[i], "feed-job", nowSeconds());
            } catch (const ServiceError&) {
                ++failed;  // kept as the channel's last error
            } catch (const std::exception& e) {
                // An exception that left a thread's function would end the whole process, so it is
                // logged here and the worker goes on.
                ++failed;
                logLine("fetching " + channels[i] + " failed: " + e.what());
            }
        }
    };
    std::vector<std::thread> workers;
    for (int i = 0; i < std::min<int>(m_parallel, int(channels.size())); ++i)
        workers.emplace_back(work);
    // The workers use this function's locals by reference, so they must be joined before it
    // returns.
    for (auto& w : workers)
        w.join();
    logLine("fetched " + std::to_string(channels.size()) + " channels, " + std::to_string(failed.load()) + " failed");
}

}  // namespace tavrel::server
