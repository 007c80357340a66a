#pragma once

#include <string>

// Session tokens: 32 random bytes in base64url; the server keeps only their SHA-256.
namespace tavrel::server::token {

std::string newToken();
std::string hash(const std::string& token);

}  // namespace tavrel::server::token
