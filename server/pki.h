// `tavrel-epg-server pki`: a development CA and one server certificate per endpoint.
#pragma once

#include <string>
#include <vector>

namespace tavrel::server {

struct PkiOptions {
    std::string outDir;
    std::string epgName;
    std::string consoleName;
    std::string identityName;
};

// Writes ca.crt/ca.key (kept when already there), epg, console and identity .crt/.key.
// Keys are EC P-256; each leaf names its endpoint's TLS name as a DNS alternative name.
// Throws std::runtime_error with a sentence on failure.
void writePki(const PkiOptions& options);

// Runs the subcommand; returns the process exit code.
int runPki(const std::vector<std::string>& args);

}  // namespace tavrel::server
