// `tavrel-epg-server serve`: the three TLS endpoints over one database until SIGINT/SIGTERM.
#pragma once

#include "serve_options.h"

namespace tavrel::server {

// Returns the process exit code.
int runServe(const ServeOptions& options);

}  // namespace tavrel::server
