// Identifiers for stored objects: a prefix and 12 random hex digits ("batch-3f9a…").
#pragma once

#include <string>

namespace tavrel::server {

std::string randomId(const std::string& prefix);

}  // namespace tavrel::server
