#pragma once

#include <string>

// Argon2id password hashes (libsodium's encoded form, salt and cost included).
namespace tavrel::server::password {

std::string hash(const std::string& password);
bool verify(const std::string& encoded, const std::string& password);
// Spends the same time as a real check, so an unknown user name is not faster to refuse.
void verifyNothing(const std::string& password);

}  // namespace tavrel::server::password
