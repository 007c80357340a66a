/*
 * Builds an id from the prefix, a hyphen and 6 random OpenSSL bytes in hex. A failed draw throws,
 * so unfilled bytes never end up in an id.
 */
#include "guide/random_id.h"

#include <openssl/rand.h>

#include <stdexcept>

namespace tavrel::server {

std::string randomId(const std::string& prefix)
{
    unsigned char bytes[6];
    if (RAND_bytes(bytes, sizeof bytes) != 1)
        throw std::runtime_error("no random bytes for an id");
    static constexpr char kHex[] = "0123456789abcdef";
    std::string id = prefix + "-";
    for (unsigned char b : bytes) {
        id += kHex[b >> 4];
        id += kHex[b & 15];
    }
    return id;
}

}  // namespace tavrel::server
