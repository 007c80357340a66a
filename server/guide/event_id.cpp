/*
 * Makes event ids of "ev-" and 16 hex digits from 8 random OpenSSL bytes, and throws when the
 * generator fails, so unfilled bytes never become an id.
 */
#include <openssl/rand.h>

#include <stdexcept>

#include "guide/run_write.h"

namespace tavrel::server {

std::string newEventId()
{
    unsigned char bytes[8];
    if (RAND_bytes(bytes, sizeof bytes) != 1)
        throw std::runtime_error("no random bytes for an id");
    static constexpr char kHex[] = "0123456789abcdef";
    std::string id = "ev-";
    for (unsigned char b : bytes) {
        id += kHex[b >> 4];
        id += kHex[b & 15];
    }
    return id;
}

}  // namespace tavrel::server
