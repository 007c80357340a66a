/*
 * Serves one directory over HTTPS from a background thread. The constructor checks the directory
 * and the certificate and mounts the files, so a bad setup throws before any port is taken.
 * start() then binds on the caller's thread, where a failure can still be thrown, and only
 * afterwards hands the blocking accept loop to the thread. stop() ends that loop and joins.
 */
#include "updates/update_listener.h"

#include <httplib.h>

#include <chrono>
#include <filesystem>
#include <stdexcept>
#include <thread>

#include "log.h"

namespace tavrel::server {

struct UpdateListener::Impl {
    explicit Impl(const std::string& certFile, const std::string& keyFile)
        : server(certFile.c_str(), keyFile.c_str())
    {
    }
    httplib::SSLServer server;
    std::thread thread;
};

UpdateListener::UpdateListener(const std::string& directory, const std::string& certFile, const std::string& keyFile)
{
    if (!std::filesystem::is_directory(directory))
        throw std::runtime_error("The update directory " + directory + " does not exist.");
    m = std::make_unique<Impl>(certFile, keyFile);
    if (!m->server.is_valid())
        throw std::runtime_error("Cannot serve updates with the certificate " + certFile + ".");
    // The mount refuses paths with ".." and never lists folders; only GET and HEAD are routed.
    if (!m->server.set_mount_point("/", directory))
        throw std::runtime_error("Cannot serve the update directory " + directory + ".");
    m->server.set_logger([](const httplib::Request& req, const httplib::Response& res) {
        logLine("updates " + req.method + " " + req.path + " " + std::to_string(res.status));
    });
}

UpdateListener::~UpdateListener()
{
    stop();
}

int UpdateListener::start(const std::string& host, int port)
{
    int bound = 0;
    // The two calls report differently: bind_to_port only says whether it worked, so the port is
    // filled in here, while bind_to_any_port returns the port it got, or -1.
    if (port > 0)
        bound = m->server.bind_to_port(host.c_str(), port) ? port : -1;
    else
        bound = m->server.bind_to_any_port(host.c_str());
    if (bound <= 0)
        throw std::runtime_error("Cannot listen on " + host + ":" + std::to_string(port)
                                 + " for updates (address in use or not valid).");
    m->thread = std::thread([this] { m->server.listen_after_bind(); });
    // stop() only reaches a server that is running: wait until it is.
    for (int i = 0; i < 400 && !m->server.is_running(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // The wait above lasts at most 400 * 5 ms = 2 s.
    return bound;
}

void UpdateListener::stop()
{
    // Not joinable before start() or after an earlier stop(), so the destructor can follow an
    // explicit stop().
    if (!m || !m->thread.joinable())
        return;
    m->server.stop();
    m->thread.join();
}

}  // namespace tavrel::server
