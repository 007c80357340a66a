// Bytes written as text a few bits a character, without padding: base32 (5 bits) for
// authenticator secrets, base64url (6 bits) for tokens.
#pragma once

#include <string>
#include <string_view>

namespace tavrel::server {

// `alphabet` has 2^bitsPerChar letters.
std::string bitText(std::string_view bytes, std::string_view alphabet, int bitsPerChar);

}  // namespace tavrel::server
