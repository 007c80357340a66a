#pragma once

#include "serve_options.h"

// `tavrel-epg-server serve`: the three TLS endpoints over one database until SIGINT/SIGTERM.
namespace tavrel::server {

// Returns the process exit code.
int runServe(const ServeOptions& options);

}  // namespace tavrel::server
