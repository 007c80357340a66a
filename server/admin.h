#pragma once

#include <functional>

namespace CLI {
class App;
}

// `tavrel-epg-server admin --data DIR <command>`: account administration, with the
// server running or not (SQLite serialises the writers).
namespace tavrel::server {

// Declares the admin commands on `admin`. The returned function runs the command the
// parsed line names and returns the process exit code. Passwords are read from standard
// input only.
std::function<int()> addAdminCommands(CLI::App& admin);

}  // namespace tavrel::server
