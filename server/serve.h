// `tavrel-epg-server serve`: the three TLS endpoints over one database until SIGINT/SIGTERM.
#pragma once

#include <string>
#include <vector>

namespace tavrel::server {

// Returns the process exit code.
int runServe(const std::vector<std::string>& args);

}  // namespace tavrel::server
