// `tavrel-epg-server admin --data DIR <command>`: account administration, with the
// server running or not (SQLite serialises the writers).
#pragma once

#include <string>
#include <vector>

namespace tavrel::server {

// Returns the process exit code. Passwords are read from standard input only.
int runAdmin(const std::vector<std::string>& args);

}  // namespace tavrel::server
