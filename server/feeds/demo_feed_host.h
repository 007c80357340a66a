#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace tavrel::server {

struct HostedFeed {
    std::string contentType = "application/xml; charset=utf-8";
    int status = 200;
    // The body, built anew for each request from the current time (Unix seconds).
    std::function<std::string(int64_t now)> body;
    // When above 0, the body arrives in small pieces spread over this many seconds.
    int dribbleSeconds = 0;
};

// A small plain-http server on a loopback port that serves demo feeds (and the demo
// catalogue), so the demo's sources are fetched over the network like real ones.
class DemoFeedHost {
public:
    DemoFeedHost();
    ~DemoFeedHost();  // stops serving

    // Routes are added before start; `path` starts with "/".
    void add(const std::string& path, HostedFeed feed);

    // Listens on 127.0.0.1: on `preferredPort` when it is free (so addresses stored in a
    // database stay valid across restarts), else on any free port. Returns the port.
    // Throws std::runtime_error when it cannot listen at all.
    int start(int preferredPort = 0);
    void stop();

    // "http://127.0.0.1:PORT"; empty before start.
    std::string base() const;

private:
    struct Impl;
    std::unique_ptr<Impl> m;
};

}  // namespace tavrel::server
