#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <unordered_map>

namespace tavrel::server {

// Counts failed sign-ins per user name in a sliding window, in a table of bounded size.
class RateLimiter {
public:
    // Callers that fail with ever new names cannot grow the table past `maxKeys`: expired
    // entries go first, then the entry whose last failure is oldest.
    RateLimiter(int maxFailures, int64_t windowSeconds, size_t maxKeys = 10000)
        : m_max(maxFailures)
        , m_window(windowSeconds)
        , m_maxKeys(maxKeys)
    {
    }

    // True when `key` has used up its failures for the window that ends at `now`.
    bool blocked(const std::string& key, int64_t now);
    void fail(const std::string& key, int64_t now);
    size_t size();

private:
    void prune(std::deque<int64_t>& times, int64_t now) const;
    void makeRoom(int64_t now);

    int m_max;
    int64_t m_window;
    size_t m_maxKeys;
    std::mutex m_mutex;
    std::unordered_map<std::string, std::deque<int64_t>> m_failures;
};

}  // namespace tavrel::server
