#include "auth/rate_limiter.h"

namespace tavrel::server {

void RateLimiter::prune(std::deque<int64_t>& times, int64_t now) const
{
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
    auto& times = m_failures[key];
    prune(times, now);
    times.push_back(now);
}

}  // namespace tavrel::server
