// Session tokens: 32 random bytes in base64url; the server keeps only their SHA-256.
#pragma once

#include <string>

namespace tavrel::server::token {

std::string newToken();
std::string hash(const std::string& token);

}  // namespace tavrel::server::token
