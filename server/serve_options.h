// The flags of `tavrel-epg-server serve`.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tavrel::server {

struct ServeOptions {
    std::string dataDir;
    std::string certsDir;
    std::string epgAddress;
    std::string consoleAddress;
    std::string identityAddress;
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

// Parses the arguments after "serve". Throws std::invalid_argument with a sentence for the
// user on a bad flag. `help` is set when --help was asked for.
ServeOptions parseServeOptions(const std::vector<std::string>& args, bool& help);
std::string serveHelp();

// "30m" → 1800. Units s, m, h, d; a bare number is seconds.
std::optional<int64_t> parseDuration(const std::string& text);
// True for an address in 127.0.0.0/8, ::1 and localhost.
bool isLoopbackHost(const std::string& hostPort);

}  // namespace tavrel::server
