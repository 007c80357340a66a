/*
 * Serves registered demo documents over loopback http from a background thread. Handlers are added
 * first, then start() binds a port and hands the listening loop to the thread, and stop() ends the
 * loop and joins it. Each request builds its body from the current time and sends it whole or as a
 * slow chunked stream.
 */
#include "feeds/demo_feed_host.h"

#include <httplib.h>

#include <algorithm>
#include <chrono>
#include <stdexcept>
#include <thread>

#include "clock.h"

namespace tavrel::server {

struct DemoFeedHost::Impl {
    httplib::Server server;
    std::thread thread;
    int port = 0;
};

DemoFeedHost::DemoFeedHost()
    : m(std::make_unique<Impl>())
{
}

DemoFeedHost::~DemoFeedHost()
{
    stop();
}

void DemoFeedHost::add(const std::string& path, HostedFeed feed)
{
    // The handler owns its copy of the feed. httplib answers requests from a pool of threads, so
    // `feed.body` may run several times at once and must allow that.
    m->server.Get(path, [feed = std::move(feed)](const httplib::Request&, httplib::Response& res) {
        res.status = feed.status;
        std::string body = feed.body ? feed.body(nowSeconds()) : std::string();
        if (feed.dribbleSeconds <= 0) {
            res.set_content(std::move(body), feed.contentType.c_str());
            return;
        }
        // The provider runs after this handler has returned, so the body lives on the heap, shared
        // with the lambda.
        auto shared = std::make_shared<std::string>(std::move(body));
        const size_t pieces = 20;
        // The extra 1 keeps a piece above zero bytes for short bodies. With 1000 bytes over 10
        // seconds, a piece is 51 bytes and the pause 500 ms.
        const size_t piece = shared->size() / pieces + 1;
        const auto pause = std::chrono::milliseconds(feed.dribbleSeconds * 1000 / int(pieces));
        res.set_chunked_content_provider(feed.contentType,
                                         [shared, piece, pause](size_t offset, httplib::DataSink& sink) {
                                             if (offset >= shared->size()) {
                                                 sink.done();
                                                 return true;
                                             }
                                             std::this_thread::sleep_for(pause);
                                             const size_t n = std::min(piece, shared->size() - offset);
                                             return sink.write(shared->data() + offset, n);
                                         });
    });
}

int DemoFeedHost::start(int preferredPort)
{
    if (preferredPort > 0 && m->server.bind_to_port("127.0.0.1", preferredPort))
        m->port = preferredPort;
    else
        m->port = m->server.bind_to_any_port("127.0.0.1");
    if (m->port <= 0)
        throw std::runtime_error("Cannot listen on 127.0.0.1 for the demo feeds.");
    // Call start() once: assigning over a running thread would terminate the process. The wait
    // below lasts at most 400 × 5 ms, 2 seconds.
    m->thread = std::thread([this] { m->server.listen_after_bind(); });
    // stop() only reaches a server that is running: wait until it is.
    for (int i = 0; i < 400 && !m->server.is_running(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return m->port;
}

void DemoFeedHost::stop()
{
    // Makes a second call harmless, such as the destructor's after an explicit stop(), and one
    // without a start.
    if (!m->thread.joinable())
        return;
    m->server.stop();
    m->thread.join();
}

std::string DemoFeedHost::base() const
{
    return m->port > 0 ? "http://127.0.0.1:" + std::to_string(m->port) : "";
}

}  // namespace tavrel::server
