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
    // One line per event, and no control characters that a terminal would act on.
    for (char c : line)
        clean += (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) ? ' ' : c;
    std::lock_guard lock(mutex);
    std::fprintf(stderr, "%s %s\n", stamp, clean.c_str());
    std::fflush(stderr);
}

std::string clipped(const std::string& text)
{
    constexpr size_t kMax = 64;
    if (text.size() <= kMax)
        return text;
    size_t cut = kMax;
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xc0) == 0x80)
        --cut;  // not inside a UTF-8 sequence
    return text.substr(0, cut) + "...";
}

}  // namespace tavrel::server
