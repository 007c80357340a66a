/*
 * Declares the command-line flags of the serve command and turns what the user typed into the
 * fields of one ServeOptions. Flags write straight into their fields; where a number or duration
 * is expected, a transform first checks the text and rewrites it as a plain decimal number, with
 * parseDuration turning durations into seconds. A refused value yields a sentence that CLI11
 * raises as a parse error. Rules that span several flags wait for a final callback, which uses
 * isLoopbackHost to hold demo mode to loopback addresses.
 */
#include "serve_options.h"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cctype>
#include <charconv>

namespace tavrel::server {

namespace {

// The value checks below rewrite the text as the plain decimal number the option stores,
// so that CLI11's own conversion (which reads "010" as octal and "true" as 1) sees nothing else.

// A decimal whole number, raised to `least`.
CLI::Validator wholeNumber(int least)
{
    // CLI11 takes a non-empty return as the error and an empty one as success. A number below
    // `least` is raised rather than refused: with `least` 1, "0" is stored as 1.
    return CLI::Validator(
        [least](std::string& text) -> std::string {
            int value = 0;
            const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
            // The whole text must be consumed, so "8x" is refused, as are an empty text, a leading
            // plus sign and a number too large for int.
            if (ec != std::errc() || end != text.data() + text.size() || value < 0)
                return "needs a whole number, not \"" + text + "\"";
            text = std::to_string(std::max(least, value));
            return {};
        },
        "");
}

// A duration above zero, as seconds.
CLI::Validator positiveDuration()
{
    return CLI::Validator(
        [](std::string& text) -> std::string {
            const auto seconds = parseDuration(text);
            // parseDuration lets zero through, so the lower bound is tested here: "0s" is refused,
            // while "30m" becomes "1800".
            if (!seconds || *seconds <= 0)
                return "needs a duration such as 90s, 30m or 12h, not \"" + text + "\"";
            text = std::to_string(*seconds);
            return {};
        },
        "");
}

// Minutes as a plain number, or a duration with its unit; as seconds.
CLI::Validator minutesOrDuration()
{
    return CLI::Validator(
        [](std::string& text) -> std::string {
            // A bare number means minutes here but seconds to parseDuration, so text of digits
            // alone is handled first: "90" becomes 5400 and "90s" becomes 90. Zero passes, because
            // it turns the periodic fetch off.
            std::optional<int64_t> seconds;
            if (!text.empty()
                && std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isdigit(c); })) {
                int minutes = 0;
                // A number too large for int leaves `seconds` unset and ends in the error below.
                // The product is widened first: 40000000 minutes are 2400000000 seconds, more than
                // a 32-bit int holds.
                if (std::from_chars(text.data(), text.data() + text.size(), minutes).ec == std::errc())
                    seconds = int64_t(minutes) * 60;
            } else {
                seconds = parseDuration(text);
            }
            if (!seconds)
                return "needs minutes or a duration such as 90s or 2h, not \"" + text + "\"";
            text = std::to_string(*seconds);
            return {};
        },
        "");
}

// HOST:PORT with a port 0–65535.
std::string hostAndPort(const std::string& text)
{
    // The last colon separates the port, so "[::1]:8443" gives 8443 despite the colons in the
    // address. Without a colon, or with nothing before it, `port` stays -1 and the range check
    // refuses the text.
    const auto colon = text.rfind(':');
    int port = -1;
    if (colon != std::string::npos && colon != 0) {
        const char* first = text.data() + colon + 1;
        const char* last = text.data() + text.size();
        // A number can parse and still leave text behind: "80x" has already put 80 into `port`, so
        // it is set back to -1 to fail the check below.
        if (const auto [end, ec] = std::from_chars(first, last, port); ec != std::errc() || end != last)
            port = -1;
    }
    if (port < 0 || port > 65535)
        return "needs HOST:PORT, not \"" + text + "\"";
    return {};
}

// Text that can travel as a header value.
std::string headerSafe(const std::string& text)
{
    // Read as unsigned, bytes from 0x80 up land above the range instead of turning negative. Line
    // breaks fall below it, and one of those would end the header early. An empty text passes.
    for (unsigned char c : text)
        if (c < 0x20 || c > 0x7e)
            return "must be plain text such as 1.0.1+11";
    return {};
}

// Builds the defaults quoted in the help from the same port constants that ServeOptions starts
// with, so the two agree.
std::string loopback(int port)
{
    return "127.0.0.1:" + std::to_string(port);
}

}  // namespace

// Reads one whole number followed by at most one unit. Zero is a valid result, distinct from
// nullopt, and callers decide whether they accept it.
std::optional<int64_t> parseDuration(const std::string& text)
{
    if (text.empty())
        return std::nullopt;
    int64_t value = 0;
    auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || value < 0)
        return std::nullopt;
    // `p` points at the first character after the digits, so whatever remains has to be exactly
    // one unit. "1h30m" leaves "h30m", which matches none and gives nullopt.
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

// Cuts the port off, then judges the host by its text alone; no name is looked up, and "localhost"
// is the one name accepted.
bool isLoopbackHost(const std::string& hostPort)
{
    std::string host = hostPort;
    if (!host.empty() && host.front() == '[') {
        // An IPv6 address with a port is written in brackets: for "[::1]:443" the closing bracket
        // is at index 4, so three characters are taken, "::1".
        host = host.substr(1, host.find(']') - 1);
    } else if (const auto colon = host.rfind(':'); colon != std::string::npos && host.find(':') == colon) {
        // A single colon must be the one before the port. Several colons mean a bare IPv6 address
        // such as "::1", which is left whole.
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

// The options and the final callback keep references to `o`, so it must outlive the parsing of
// `command`. A flag left out keeps the initial value from ServeOptions.
void addServeOptions(CLI::App& command, ServeOptions& o)
{
    command.footer("Prints \"listening <name> HOST:PORT\" for each endpoint once it is up (and \"listening feeds\n"
                   "127.0.0.1:PORT\" for the demo feeds with --demo, \"listening updates HOST:PORT\" with --updates),\n"
                   "then \"ready\". Stops cleanly on SIGINT or SIGTERM.\n\n"
                   "Durations are a number with s, m, h or d (90s, 30m, 12h).\n\n"
                   "Requests to the EPG endpoint may be up to 32 MiB (a CSV import travels in one), those to\n"
                   "the console and identity endpoints up to 8 KiB; larger ones are refused with status 8.\n"
                   "When the workers are all busy and a queue of waiting calls is full, a call is refused with\n"
                   "status 8 \"The server is busy; try again.\" at once rather than wait.");
    // Returns the option so that callers can chain required, check or transform. Apart from the
    // three ports, the defaults in the help texts are written by hand and must change together
    // with the initial values in ServeOptions.
    const auto option = [&](const std::string& flag, auto& into, const std::string& shape, const std::string& what) {
        return command.add_option(flag, into, what)->option_text(shape)->type_name(shape);
    };
    option("--data", o.dataDir, "DIR",
           "data directory (required); the database is DIR/tavrel-epg.sqlite\n"
           "(a new directory is made 0700, its files 0600)")
        ->required();
    option("--certs", o.certsDir, "DIR",
           "certificates as written by \"tavrel-epg-server pki\" (required):\n"
           "epg.crt/key, console.crt/key, identity.crt/key; nothing\n"
           "else there is read (ca.key least of all: keep it elsewhere)")
        ->required();
    option("--epg", o.epgAddress, "HOST:PORT",
           "EPG endpoint (default " + loopback(profile::kEpgPort) + "); port 0 picks a free port");
    option("--console", o.consoleAddress, "HOST:PORT",
           "console endpoint (default " + loopback(profile::kConsolePort) + ")");
    option("--identity", o.identityAddress, "HOST:PORT",
           "identity endpoint (default " + loopback(profile::kIdentityPort) + ")");
    command.add_flag("--demo", o.demo,
                     "seed an empty database with demo data and print the demo\n"
                     "accounts; refused unless every endpoint is on loopback");
    option("--demo-password", o.demoPassword, "PW", "password of every demo account (default demo-pass-2026)");
    option("--owner-name", o.ownerName, "NAME", "first owner account of an empty database (default owner)");
    option("--owner-password-file", o.ownerPasswordFile, "FILE", "read that owner's password from FILE");
    option("--owner-password-env", o.ownerPasswordEnv, "VAR",
           "read that owner's password from the environment variable VAR");
    option("--idle-timeout", o.idleTimeout, "DURATION", "a session ends after this long unused (default 30m)")
        ->transform(positiveDuration());
    option("--session-lifetime", o.sessionLifetime, "DURATION", "a session ends this long after sign-in (default 12h)")
        ->transform(positiveDuration());
    option("--heartbeat", o.heartbeatSeconds, "DURATION", "heartbeat interval of change streams (default 15s)")
        ->transform(positiveDuration());
    option("--watch-queue", o.watchQueue, "N",
           "changes a change stream may fall behind before the server\n"
           "ends it, so the client reconnects and reloads (default 1000);\n"
           "one write counts once, however many objects it changed")
        ->transform(wholeNumber(1));
    option("--watch-streams", o.watchStreams, "N",
           "change streams one session may hold; opening one more\n"
           "ends its oldest (default 8)")
        ->transform(wholeNumber(1));
    option("--app-latest", o.appLatest, "VERSION+BUILD",
           "sent as x-veltrum-app-latest on every response (e.g. 1.0.1+11)")
        ->check(headerSafe);
    option("--app-minimum", o.appMinimum, "BUILD", "sent as x-veltrum-app-minimum on every response")
        ->transform(wholeNumber(0));
    option("--app-refuse-below", o.appRefuseBelow, "BUILD",
           "refuse every call from a console build below BUILD with\n"
           "\"app-update-required: ...\"")
        ->transform(wholeNumber(0));
    option("--workers", o.workers, "N", "worker threads for database and sign-in work (default 8)")
        ->transform(wholeNumber(1));
    option("--fetch-every", o.fetchEvery, "MINUTES",
           "fetch every channel's primary source this often (default\n"
           "60); 0 turns the periodic fetch off; a duration (90s) also\n"
           "serves")
        ->transform(minutesOrDuration());
    option("--fetch-workers", o.fetchWorkers, "N", "feed downloads at a time (default 4)")->transform(wholeNumber(1));
    option("--fetch-timeout", o.fetchTimeout, "DURATION", "a feed download ends after this long (default 60s)")
        ->transform(positiveDuration());
    option("--feed-max-bytes", o.feedMaxBytes, "N", "largest feed accepted, in bytes (default 67108864, 64 MiB)")
        ->transform(wholeNumber(1));
    option("--feed-ca", o.feedCaFile, "FILE",
           "trust the CA certificates in FILE for https feeds, besides\n"
           "the system's store");
    option("--updates", o.updatesDir, "DIR",
           "serve the update directory DIR (manifest.json and release\n"
           "archives) over HTTPS with the EPG certificate, and print\n"
           "\"listening updates HOST:PORT\" before \"ready\"");
    option("--updates-listen", o.updatesAddress, "HOST:PORT",
           "where the update directory is served (default 127.0.0.1:0,\n"
           "a free port)")
        ->check(hostAndPort);

    // Runs after parsing because the flags may come in any order: --demo can precede the addresses
    // it restricts. Without --demo, these checks do not apply.
    command.final_callback([&o] {
        if (!o.demo)
            return;
        for (const auto* address : {&o.epgAddress, &o.consoleAddress, &o.identityAddress, &o.updatesAddress})
            if (!isLoopbackHost(*address))
                throw CLI::ValidationError("--demo", "only runs on loopback addresses; " + *address + " is not one");
        if (o.demoPassword.empty())
            throw CLI::ValidationError("--demo-password", "cannot be empty");
    });
}

}  // namespace tavrel::server
