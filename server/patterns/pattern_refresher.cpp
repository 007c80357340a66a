/*
 * Runs refreshAll on a separate thread, once at the start and then shortly after each Manila
 * midnight, until stop wakes the thread and joins it.
 */
#include "patterns/pattern_refresher.h"

#include <chrono>

#include "clock.h"
#include "patterns/pattern_desk.h"
#include "patterns/pattern_events.h"

namespace tavrel::server {

void PatternRefresher::start()
{
    m_thread = std::thread([this] { run(); });
}

void PatternRefresher::stop()
{
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_all();
    if (m_thread.joinable())
        m_thread.join();
}

void PatternRefresher::run()
{
    std::unique_lock lock(m_mutex);
    while (!m_stopping) {
        // Released during the refresh so that stop can set its flag meanwhile; its join still
        // waits for the refresh to end.
        lock.unlock();
        const int64_t now = nowSeconds();
        m_desk.refreshAll(now);
        lock.lock();
        // A minute after the next Manila midnight, so the new day is surely there.
        const int64_t next = patternsToday(now) + 24 * 3600 + 60;
        // If the refresh ran past this time, the wait ends at once and the new day is refreshed.
        m_wake.wait_until(lock, std::chrono::system_clock::from_time_t(time_t(next)), [this] { return m_stopping; });
    }
}

}  // namespace tavrel::server
