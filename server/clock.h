#pragma once

#include <chrono>
#include <cstdint>

// Wall-clock time in Unix seconds; the one place the server reads the clock.
namespace tavrel::server {

inline int64_t nowSeconds()
{
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

}  // namespace tavrel::server
