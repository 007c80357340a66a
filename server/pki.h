#pragma once

#include <string>

#include "tavrel_profile.h"

namespace CLI {
class App;
}

// `tavrel-epg-server pki`: a development CA and one server certificate per endpoint.
namespace tavrel::server {

struct PkiOptions {
    std::string outDir;
    std::string epgName = profile::kEpgHost;
    std::string consoleName = profile::kConsoleName;
    std::string identityName = profile::kIdentityName;
};

// Writes ca.crt/ca.key (kept when already there), epg, console and identity .crt/.key.
// Keys are EC P-256; each leaf names its endpoint's TLS name as a DNS alternative name.
// Throws std::runtime_error with a sentence on failure.
void writePki(const PkiOptions& options);

// Declares the pki flags on `command`, each writing into `options`.
void addPkiOptions(CLI::App& command, PkiOptions& options);
// Returns the process exit code.
int runPki(const PkiOptions& options);

}  // namespace tavrel::server
