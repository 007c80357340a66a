// Counts failed sign-ins per user name in a sliding window.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <string>

namespace tavrel::server {

class RateLimiter {
public:
    RateLimiter(int maxFailures, int64_t windowSeconds) : m_max(maxFailures), m_window(windowSeconds) {}

    // True when `key` has used up its failures for the window that ends at `now`.
    bool blocked(const std::string& key, int64_t now);
    void fail(const std::string& key, int64_t now);

private:
    void prune(std::deque<int64_t>& times, int64_t now) const;

    int m_max;
    int64_t m_window;
    std::mutex m_mutex;
    std::map<std::string, std::deque<int64_t>> m_failures;
};

}  // namespace tavrel::server
