/*
 * Makes and checks time-based one-time codes. A secret travels as base32 text; code decodes it and
 * turns one 30-second step into six digits, and acceptedStep compares a given code with three
 * neighbouring steps. Used codes are not remembered here, so the caller has to keep the returned
 * step to refuse a repeat. The parameters written by uri must match what code computes, or the app
 * would show other digits.
 */
#include "auth/totp.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <stdexcept>

namespace tavrel::server::totp {

namespace {
constexpr const char* kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZ234567";

// Works byte by byte and keeps only unreserved URI characters: "Tavrel EPG" becomes
// "Tavrel%20EPG".
std::string percentEncode(const std::string& s)
{
    std::string out;
    for (unsigned char c : s) {
        if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~') {
            out += char(c);
        } else {
            char buf[4];
            std::snprintf(buf, sizeof buf, "%%%02X", c);
            out += buf;
        }
    }
    return out;
}
}  // namespace

std::string base32Encode(const std::string& bytes)
{
    std::string out;
    uint32_t buffer = 0;
    // Counts the low bits of buffer not written yet. Older bits stay above them and are masked
    // off.
    int bits = 0;
    for (unsigned char c : bytes) {
        buffer = (buffer << 8) | c;
        bits += 8;
        while (bits >= 5) {
            out += kAlphabet[(buffer >> (bits - 5)) & 31];
            bits -= 5;
        }
    }
    // The last bits are filled up with zeros on the right, and no '=' is added. The single byte
    // 0xFF gives 31, then 7 << 2 = 28, so "74".
    if (bits > 0)
        out += kAlphabet[(buffer << (5 - bits)) & 31];
    return out;
}

std::optional<std::string> base32Decode(const std::string& text)
{
    std::string out;
    uint32_t buffer = 0;
    int bits = 0;
    for (char raw : text) {
        // Padding and the separators people type are skipped; any other foreign character fails
        // the whole text.
        if (raw == '=' || raw == ' ' || raw == '-')
            continue;
        const char c = char(std::toupper(static_cast<unsigned char>(raw)));
        int value;
        if (c >= 'A' && c <= 'Z')
            value = c - 'A';
        else if (c >= '2' && c <= '7')
            value = c - '2' + 26;
        else
            return std::nullopt;
        buffer = (buffer << 5) | uint32_t(value);
        bits += 5;
        if (bits >= 8) {
            out += char((buffer >> (bits - 8)) & 0xff);
            bits -= 8;
        }
    }
    // Fewer than 8 bits left over are dropped. Empty text gives an empty string, not nullopt.
    return out;
}

std::string newSecret()
{
    // 20 bytes are 160 bits, exactly 32 base32 characters with none left over.
    std::string bytes(20, '\0');
    if (RAND_bytes(reinterpret_cast<unsigned char*>(bytes.data()), int(bytes.size())) != 1)
        throw std::runtime_error("no random bytes for a secret");
    return base32Encode(bytes);
}

std::string code(const std::string& secretBase32, int64_t unixSeconds)
{
    const auto key = base32Decode(secretBase32);
    // An unusable secret gives an empty code, which acceptedStep never matches.
    if (!key || key->empty())
        return {};
    uint64_t counter = uint64_t(unixSeconds / 30);
    unsigned char message[8];
    // The counter goes in with its highest byte first, as the HOTP standard requires.
    for (int i = 7; i >= 0; --i) {
        message[i] = counter & 0xff;
        counter >>= 8;
    }
    unsigned char mac[EVP_MAX_MD_SIZE];
    unsigned int macLength = 0;
    HMAC(EVP_sha1(), key->data(), int(key->size()), message, sizeof message, mac, &macLength);
    // The offset is 0 to 15, so the four bytes read end at 18 at most, inside the 20-byte SHA-1
    // result.
    const int offset = mac[macLength - 1] & 0x0f;
    const uint32_t binary = (uint32_t(mac[offset] & 0x7f) << 24) | (uint32_t(mac[offset + 1]) << 16)
                            | (uint32_t(mac[offset + 2]) << 8) | uint32_t(mac[offset + 3]);
    char out[8];
    // Leading zeros are kept: 1234 becomes "001234".
    std::snprintf(out, sizeof out, "%06u", binary % 1000000);
    return out;
}

std::optional<int64_t> acceptedStep(const std::string& secretBase32, const std::string& given, int64_t unixSeconds)
{
    // The comparison below reads six bytes of both texts, so the length must be settled first.
    if (given.size() != 6)
        return std::nullopt;
    std::optional<int64_t> matched;
    // Check every window so the time taken does not tell which one matched.
    for (int step = -1; step <= 1; ++step) {
        const int64_t at = unixSeconds + step * 30;
        const std::string expected = code(secretBase32, at);
        if (!expected.empty() && CRYPTO_memcmp(expected.data(), given.data(), 6) == 0)
            matched = at / 30;
    }
    return matched;
}

std::string uri(const std::string& issuer, const std::string& account, const std::string& secretBase32)
{
    return "otpauth://totp/" + percentEncode(issuer) + ":" + percentEncode(account) + "?secret=" + secretBase32
           + "&issuer=" + percentEncode(issuer) + "&algorithm=SHA1&digits=6&period=30";
}

}  // namespace tavrel::server::totp
