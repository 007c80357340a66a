/*
 * Hashes and checks passwords with libsodium, starting the library on first use from whichever
 * function is called first.
 */
#include "auth/password_hash.h"

#include <sodium.h>

#include <mutex>
#include <stdexcept>

namespace tavrel::server::password {

namespace {
// Interactive limits: about a tenth of a second and 64 MiB per check on a server core.
constexpr unsigned long long kOps = crypto_pwhash_OPSLIMIT_INTERACTIVE;
constexpr size_t kMem = crypto_pwhash_MEMLIMIT_INTERACTIVE;

void init()
{
    // If the start fails, call_once stays unset and the next call tries again.
    static std::once_flag once;
    std::call_once(once, [] {
        if (sodium_init() < 0)
            throw std::runtime_error("libsodium cannot start");
    });
}
}  // namespace

std::string hash(const std::string& password)
{
    init();
    // The encoded hash is zero-terminated within this size, so it converts straight to a string.
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(out, password.data(), password.size(), kOps, kMem) != 0)
        throw std::runtime_error("out of memory while hashing a password");
    return out;
}

bool verify(const std::string& encoded, const std::string& password)
{
    init();
    // A record without a password hash matches no password.
    if (encoded.empty())
        return false;
    return crypto_pwhash_str_verify(encoded.c_str(), password.data(), password.size()) == 0;
}

void verifyNothing(const std::string& password)
{
    // Hashed once and kept, with the same limits as real hashes, so that checking against it costs
    // as much.
    static const std::string dummy = hash("a password nobody has");
    verify(dummy, password);
}

}  // namespace tavrel::server::password
