/*
 * Makes random session tokens and turns a token into the hash it is looked up by.
 */
#include "auth/token.h"

#include <openssl/evp.h>
#include <sodium.h>

#include <stdexcept>

namespace tavrel::server::token {

std::string newToken()
{
    // sodium_init returns 1 when it has already run, so only a negative result is a failure.
    if (sodium_init() < 0)
        throw std::runtime_error("libsodium cannot start");
    unsigned char bytes[32];
    randombytes_buf(bytes, sizeof bytes);
    constexpr int kVariant = sodium_base64_VARIANT_URLSAFE_NO_PADDING;
    // 32 bytes become 43 characters, plus the closing zero.
    char text[sodium_base64_ENCODED_LEN(sizeof bytes, kVariant)];
    sodium_bin2base64(text, sizeof text, bytes, sizeof bytes, kVariant);
    return text;
}

std::string hash(const std::string& token)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(token.data(), token.size(), digest, &length, EVP_sha256(), nullptr);
    // Raw digest bytes, not hex. They may hold zeros, hence the explicit length.
    return std::string(reinterpret_cast<const char*>(digest), length);
}

}  // namespace tavrel::server::token
