/*
 * Keeps a queue of failure times per key, oldest first, and judges a key by how many are still
 * inside the window. One mutex guards the table; prune and makeRoom expect the caller to hold it.
 */
#include "auth/rate_limiter.h"

#include <algorithm>
#include <iterator>

namespace tavrel::server {

void RateLimiter::prune(std::deque<int64_t>& times, int64_t now) const
{
    // With a window of 60 at time 100, a failure at 40 is dropped and one at 41 still counts.
    while (!times.empty() && times.front() <= now - m_window)
        times.pop_front();
}

bool RateLimiter::blocked(const std::string& key, int64_t now)
{
    std::lock_guard lock(m_mutex);
    auto it = m_failures.find(key);
    if (it == m_failures.end())
        return false;
    prune(it->second, now);
    if (it->second.empty()) {
        m_failures.erase(it);
        return false;
    }
    return int(it->second.size()) >= m_max;
}

void RateLimiter::fail(const std::string& key, int64_t now)
{
    std::lock_guard lock(m_mutex);
    // A key already in the table needs no new room, so it never pushes out another.
    if (m_failures.size() >= m_maxKeys && !m_failures.count(key))
        makeRoom(now);
    auto& times = m_failures[key];
    prune(times, now);
    times.push_back(now);
    // More than m_max failures in a window block no harder than m_max.
    if (times.size() > size_t(m_max))
        times.pop_front();
}

size_t RateLimiter::size()
{
    std::lock_guard lock(m_mutex);
    return m_failures.size();
}

void RateLimiter::makeRoom(int64_t now)
{
    for (auto it = m_failures.begin(); it != m_failures.end();) {
        prune(it->second, now);
        it = it->second.empty() ? m_failures.erase(it) : std::next(it);
    }
    if (m_failures.size() < m_maxKeys)
        return;
    // back() needs a non-empty queue, which the loop above has ensured.
    const auto oldest = std::min_element(m_failures.begin(), m_failures.end(), [](const auto& a, const auto& b) {
        return a.second.back() < b.second.back();
    });
    m_failures.erase(oldest);
}

}  // namespace tavrel::server
