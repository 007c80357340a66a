#include "auth/token.h"

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <stdexcept>

#include "auth/bit_text.h"

namespace tavrel::server::token {

std::string newToken()
{
    unsigned char bytes[32];
    if (RAND_bytes(bytes, sizeof bytes) != 1)
        throw std::runtime_error("no random bytes for a token");
    return bitText(std::string_view(reinterpret_cast<const char*>(bytes), sizeof bytes),
                   "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_", 6);
}

std::string hash(const std::string& token)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(token.data(), token.size(), digest, &length, EVP_sha256(), nullptr);
    return std::string(reinterpret_cast<const char*>(digest), length);
}

}  // namespace tavrel::server::token
