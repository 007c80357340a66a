#include "log.h"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <mutex>

namespace tavrel::server {

void logLine(const std::string& line)
{
    static std::mutex mutex;
    const auto now = std::chrono::system_clock::now();
    const time_t t = std::chrono::system_clock::to_time_t(now);
    std::tm tm{};
    gmtime_r(&t, &tm);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%SZ", &tm);
    std::string clean;
    for (char c : line)
        clean += (c == '\n' || c == '\r') ? ' ' : c;
    std::lock_guard lock(mutex);
    std::fprintf(stderr, "%s %s\n", stamp, clean.c_str());
    std::fflush(stderr);
}

}  // namespace tavrel::server
