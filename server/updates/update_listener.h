#pragma once

#include <memory>
#include <string>

namespace tavrel::server {

// The HTTPS listener that serves an update directory (the signed manifest and the release
// archives) for the console's self-update.
class UpdateListener {
public:
    // Serves the files of `directory` (read-only, nothing outside it, no listings) over
    // TLS with this certificate and key. Throws std::runtime_error when the directory or
    // the certificate cannot be used.
    UpdateListener(const std::string& directory, const std::string& certFile, const std::string& keyFile);
    ~UpdateListener();  // stops serving

    // Listens on `host`:`port` (0 picks a free port) and returns the port. Throws
    // std::runtime_error when it cannot listen.
    int start(const std::string& host, int port);
    void stop();

private:
    struct Impl;
    std::unique_ptr<Impl> m;
};

}  // namespace tavrel::server
