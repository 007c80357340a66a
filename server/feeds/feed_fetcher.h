#pragma once

#include <atomic>
#include <cstdint>
#include <stdexcept>
#include <string>

namespace tavrel::server {

struct FetchLimits {
    int64_t connectTimeoutSeconds = 10;
    int64_t timeoutSeconds = 60;
    int64_t maxBytes = int64_t(64) << 20;
    std::string caFile;  // trusted besides the system's store; empty for none
};

// A download that failed. The message is a sentence for people ("The feed answered HTTP
// 503."); `httpStatus` is the server's status when it answered one, else 0.
class FetchError : public std::runtime_error {
public:
    FetchError(const std::string& message, long httpStatus = 0)
        : std::runtime_error(message)
        , m_httpStatus(httpStatus)
    {
    }
    long httpStatus() const { return m_httpStatus; }

private:
    long m_httpStatus;
};

// Throws std::invalid_argument with a sentence unless `url` is an http or https address
// with a host.
void checkFeedAddress(const std::string& url);

// "64 MiB", "1.5 MiB", "512 bytes": a size limit as people read it.
std::string sizeText(int64_t bytes);

// Downloads feeds over http and https with libcurl, within limits: redirects only to
// http(s) and at most 5, a connect time-out, a whole-transfer time-out, a size limit
// checked while the body streams in (after gzip is undone), and the system's trust store
// plus an optional CA file. Blocking: call it from a worker thread, never from gRPC's.
class FeedFetcher {
public:
    explicit FeedFetcher(FetchLimits limits);

    const FetchLimits& limits() const { return m_limits; }

    // The body of `url`. Throws FetchError (and std::invalid_argument for an address
    // checkFeedAddress refuses).
    std::string fetch(const std::string& url) const;

    // Ends transfers under way and refuses new ones, for shutdown.
    void stop() { m_stopped = true; }

private:
    FetchLimits m_limits;
    std::atomic<bool> m_stopped{false};
};

}  // namespace tavrel::server
