#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "tavrel_profile.h"

namespace CLI {
class App;
}

namespace tavrel::server {

// The flags of `tavrel-epg-server serve`.
struct ServeOptions {
    std::string dataDir;
    std::string certsDir;
    std::string epgAddress = "127.0.0.1:" + std::to_string(profile::kEpgPort);
    std::string consoleAddress = "127.0.0.1:" + std::to_string(profile::kConsolePort);
    std::string identityAddress = "127.0.0.1:" + std::to_string(profile::kIdentityPort);
    bool demo = false;
    std::string demoPassword = "demo-pass-2026";
    std::string ownerName = "owner";
    std::string ownerPasswordFile;
    std::string ownerPasswordEnv;
    int64_t idleTimeout = 30 * 60;
    int64_t sessionLifetime = 12 * 3600;
    int heartbeatSeconds = 15;
    int watchQueue = 1000;
    int watchStreams = 8;
    std::string appLatest;
    int appMinimum = 0;
    int appRefuseBelow = 0;
    int workers = 8;
    int64_t fetchEvery = 3600;  // seconds between fetch rounds; 0: no periodic fetch
    int fetchWorkers = 4;  // downloads at a time
    int64_t fetchTimeout = 60;  // seconds for a whole transfer
    int64_t feedMaxBytes = int64_t(64) << 20;
    std::string feedCaFile;  // trusted besides the system's store
    std::string updatesDir;  // served over HTTPS when set
    std::string updatesAddress = "127.0.0.1:0";
};

// Declares the serve flags on `command`, each writing into `options`; the checks that
// span several flags (--demo only on loopback) run once the line is parsed. A bad line
// makes the parse throw CLI::ParseError with a sentence for the user.
void addServeOptions(CLI::App& command, ServeOptions& options);

// "30m" → 1800. Units s, m, h, d; a bare number is seconds.
std::optional<int64_t> parseDuration(const std::string& text);
// True for an address in 127.0.0.0/8, ::1 and localhost.
bool isLoopbackHost(const std::string& hostPort);

}  // namespace tavrel::server
