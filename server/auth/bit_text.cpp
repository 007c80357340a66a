/*
 * Packs bytes into characters from the highest bit down, using a small bit buffer; bits already
 * written are shifted up and masked off.
 */
#include "auth/bit_text.h"

#include <cstdint>

namespace tavrel::server {

std::string bitText(std::string_view bytes, std::string_view alphabet, int bitsPerChar)
{
    const uint32_t mask = (uint32_t(1) << bitsPerChar) - 1;
    std::string out;
    out.reserve((bytes.size() * 8 + size_t(bitsPerChar) - 1) / size_t(bitsPerChar));
    uint32_t buffer = 0;
    int bits = 0;
    for (unsigned char c : bytes) {
        buffer = (buffer << 8) | c;
        bits += 8;
        while (bits >= bitsPerChar) {
            out += alphabet[(buffer >> (bits - bitsPerChar)) & mask];
            bits -= bitsPerChar;
        }
    }
    // Leftover bits are padded with zeros on the right: byte 0xFF at 5 bits gives index 31, then
    // 111 becomes 11100, index 28.
    if (bits > 0)
        out += alphabet[(buffer << (bitsPerChar - bits)) & mask];
    return out;
}

}  // namespace tavrel::server
