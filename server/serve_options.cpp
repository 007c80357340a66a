#include "serve_options.h"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <stdexcept>

#include "tavrel_profile.h"

namespace tavrel::server {

namespace {

std::string defaultAddress(int port)
{
    return "127.0.0.1:" + std::to_string(port);
}

int parseInt(const std::string& flag, const std::string& text)
{
    int value = 0;
    auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || p != text.data() + text.size() || value < 0)
        throw std::invalid_argument(flag + " needs a whole number, not \"" + text + "\".");
    return value;
}

// A port number 0–65535, or -1.
int parsePort(const std::string& text)
{
    int value = -1;
    auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || p != text.data() + text.size() || value < 0 || value > 65535)
        return -1;
    return value;
}

// Minutes as a plain number, or a duration with its unit.
int64_t fetchEvery(const std::string& flag, const std::string& text)
{
    if (!text.empty() && std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isdigit(c); }))
        return int64_t(parseInt(flag, text)) * 60;
    const auto d = parseDuration(text);
    if (!d)
        throw std::invalid_argument(flag + " needs minutes or a duration such as 90s or 2h, not \"" + text + "\".");
    return *d;
}

bool headerSafe(const std::string& text)
{
    for (unsigned char c : text)
        if (c < 0x20 || c > 0x7e)
            return false;
    return true;
}

}  // namespace

std::optional<int64_t> parseDuration(const std::string& text)
{
    if (text.empty())
        return std::nullopt;
    int64_t value = 0;
    auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || value < 0)
        return std::nullopt;
    const std::string unit(p, text.data() + text.size());
    if (unit.empty() || unit == "s")
        return value;
    if (unit == "m")
        return value * 60;
    if (unit == "h")
        return value * 3600;
    if (unit == "d")
        return value * 86400;
    return std::nullopt;
}

bool isLoopbackHost(const std::string& hostPort)
{
    std::string host = hostPort;
    if (!host.empty() && host.front() == '[') {
        host = host.substr(1, host.find(']') - 1);
    } else if (const auto colon = host.rfind(':'); colon != std::string::npos && host.find(':') == colon) {
        host = host.substr(0, colon);
    }
    if (host == "localhost")
        return true;
    // Only a real address: "127.example.com" is a name that can point anywhere.
    in_addr v4{};
    if (inet_pton(AF_INET, host.c_str(), &v4) == 1)
        return (ntohl(v4.s_addr) >> 24) == 127;
    in6_addr v6{};
    return inet_pton(AF_INET6, host.c_str(), &v6) == 1 && IN6_IS_ADDR_LOOPBACK(&v6);
}

ServeOptions parseServeOptions(const std::vector<std::string>& args, bool& help)
{
    ServeOptions o;
    o.epgAddress = defaultAddress(profile::kEpgPort);
    o.consoleAddress = defaultAddress(profile::kConsolePort);
    o.identityAddress = defaultAddress(profile::kIdentityPort);
    help = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& flag = args[i];
        auto value = [&]() -> std::string {
            if (i + 1 >= args.size())
                throw std::invalid_argument(flag + " needs a value.");
            return args[++i];
        };
        auto duration = [&]() {
            const std::string text = value();
            const auto d = parseDuration(text);
            if (!d || *d <= 0)
                throw std::invalid_argument(flag + " needs a duration such as 90s, 30m or 12h, not \"" + text + "\".");
            return *d;
        };
        if (flag == "--help" || flag == "-h")
            help = true;
        else if (flag == "--data")
            o.dataDir = value();
        else if (flag == "--certs")
            o.certsDir = value();
        else if (flag == "--epg")
            o.epgAddress = value();
        else if (flag == "--console")
            o.consoleAddress = value();
        else if (flag == "--identity")
            o.identityAddress = value();
        else if (flag == "--demo")
            o.demo = true;
        else if (flag == "--demo-password")
            o.demoPassword = value();
        else if (flag == "--owner-name")
            o.ownerName = value();
        else if (flag == "--owner-password-file")
            o.ownerPasswordFile = value();
        else if (flag == "--owner-password-env")
            o.ownerPasswordEnv = value();
        else if (flag == "--idle-timeout")
            o.idleTimeout = duration();
        else if (flag == "--session-lifetime")
            o.sessionLifetime = duration();
        else if (flag == "--heartbeat")
            o.heartbeatSeconds = int(duration());
        else if (flag == "--watch-queue")
            o.watchQueue = std::max(1, parseInt(flag, value()));
        else if (flag == "--watch-streams")
            o.watchStreams = std::max(1, parseInt(flag, value()));
        else if (flag == "--app-latest")
            o.appLatest = value();
        else if (flag == "--app-minimum")
            o.appMinimum = parseInt(flag, value());
        else if (flag == "--app-refuse-below")
            o.appRefuseBelow = parseInt(flag, value());
        else if (flag == "--workers")
            o.workers = std::max(1, parseInt(flag, value()));
        else if (flag == "--fetch-every")
            o.fetchEvery = fetchEvery(flag, value());
        else if (flag == "--fetch-workers")
            o.fetchWorkers = std::max(1, parseInt(flag, value()));
        else if (flag == "--fetch-timeout")
            o.fetchTimeout = duration();
        else if (flag == "--feed-max-bytes")
            o.feedMaxBytes = std::max(1, parseInt(flag, value()));
        else if (flag == "--feed-ca")
            o.feedCaFile = value();
        else if (flag == "--updates")
            o.updatesDir = value();
        else if (flag == "--updates-listen")
            o.updatesAddress = value();
        else
            throw std::invalid_argument("Unknown flag " + flag + ". See tavrel-epg-server serve --help.");
    }
    if (help)
        return o;
    if (o.dataDir.empty())
        throw std::invalid_argument("Give the data directory with --data DIR.");
    if (o.certsDir.empty())
        throw std::invalid_argument(
            "Give the certificate directory with --certs DIR (tavrel-epg-server pki makes one).");
    if (!headerSafe(o.appLatest))
        throw std::invalid_argument("--app-latest must be plain text such as 1.0.1+11.");
    if (const auto colon = o.updatesAddress.rfind(':');
        colon == std::string::npos || colon == 0 || parsePort(o.updatesAddress.substr(colon + 1)) < 0)
        throw std::invalid_argument("--updates-listen needs HOST:PORT, not \"" + o.updatesAddress + "\".");
    if (o.demo) {
        for (const auto* a : {&o.epgAddress, &o.consoleAddress, &o.identityAddress, &o.updatesAddress})
            if (!isLoopbackHost(*a))
                throw std::invalid_argument("--demo only runs on loopback addresses; " + *a + " is not one.");
        if (o.demoPassword.empty())
            throw std::invalid_argument("--demo-password cannot be empty.");
    }
    return o;
}

std::string serveHelp()
{
    return std::string(R"(Usage: tavrel-epg-server serve --data DIR --certs DIR [flags]

Runs the EPG, console and identity endpoints over TLS. Prints "listening <name> HOST:PORT"
for each endpoint once it is up (and "listening feeds 127.0.0.1:PORT" for the demo feeds
with --demo, "listening updates HOST:PORT" with --updates), then "ready". Stops cleanly on
SIGINT or SIGTERM.

  --data DIR                  data directory; the database is DIR/tavrel-epg.sqlite
                              (a new directory is made 0700, its files 0600)
  --certs DIR                 certificates as written by "tavrel-epg-server pki":
                              epg.crt/key, console.crt/key, identity.crt/key; nothing
                              else there is read (ca.key least of all: keep it elsewhere)
  --epg HOST:PORT             EPG endpoint (default )")
           + defaultAddress(profile::kEpgPort) + R"(); port 0 picks a free port
  --console HOST:PORT         console endpoint (default )"
           + defaultAddress(profile::kConsolePort) + R"()
  --identity HOST:PORT        identity endpoint (default )"
           + defaultAddress(profile::kIdentityPort) + R"()
  --demo                      seed an empty database with demo data and print the demo
                              accounts; refused unless every endpoint is on loopback
  --demo-password PW          password of every demo account (default demo-pass-2026)
  --owner-name NAME           first owner account of an empty database (default owner)
  --owner-password-file FILE  read that owner's password from FILE
  --owner-password-env VAR    read that owner's password from the environment variable VAR
  --idle-timeout DURATION     a session ends after this long unused (default 30m)
  --session-lifetime DURATION a session ends this long after sign-in (default 12h)
  --heartbeat DURATION        heartbeat interval of change streams (default 15s)
  --watch-queue N             changes a change stream may fall behind before the server
                              ends it, so the client reconnects and reloads (default 1000);
                              one write counts once, however many objects it changed
  --watch-streams N           change streams one session may hold; opening one more
                              ends its oldest (default 8)
  --app-latest VERSION+BUILD  sent as x-veltrum-app-latest on every response (e.g. 1.0.1+11)
  --app-minimum BUILD         sent as x-veltrum-app-minimum on every response
  --app-refuse-below BUILD    refuse every call from a console build below BUILD with
                              "app-update-required: ..."
  --workers N                 worker threads for database and sign-in work (default 8)
  --fetch-every MINUTES       fetch every channel's primary source this often (default
                              60); 0 turns the periodic fetch off; a duration (90s) also
                              serves
  --fetch-workers N           feed downloads at a time (default 4)
  --fetch-timeout DURATION    a feed download ends after this long (default 60s)
  --feed-max-bytes N          largest feed accepted, in bytes (default 67108864, 64 MiB)
  --feed-ca FILE              trust the CA certificates in FILE for https feeds, besides
                              the system's store
  --updates DIR               serve the update directory DIR (manifest.json and release
                              archives) over HTTPS with the EPG certificate, and print
                              "listening updates HOST:PORT" before "ready"
  --updates-listen HOST:PORT  where the update directory is served (default 127.0.0.1:0,
                              a free port)
  --help                      this text

Durations are a number with s, m, h or d (90s, 30m, 12h).

Requests to the EPG endpoint may be up to 32 MiB (a CSV import travels in one), those to
the console and identity endpoints up to 8 KiB; larger ones are refused with status 8.
When the workers are all busy and a queue of waiting calls is full, a call is refused with
status 8 "The server is busy; try again." at once rather than wait.
)";
}

}  // namespace tavrel::server
