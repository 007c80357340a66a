#pragma once

#include <string>

// Identifiers for stored objects: a prefix and 12 random hex digits ("batch-3f9a…").
namespace tavrel::server {

std::string randomId(const std::string& prefix);

}  // namespace tavrel::server
