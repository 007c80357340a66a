/*
 * Checks that a feed's bytes are well-formed UTF-8 and turns a byte offset into a line number for
 * messages. requireUtf8 joins the two: it scans the document and counts lines only when a bad byte
 * was found.
 */
#include "feeds/utf8_check.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

#include "feeds/feed.h"

namespace tavrel::server {

std::optional<size_t> firstInvalidUtf8(std::string_view text)
{
    const auto* s = reinterpret_cast<const unsigned char*>(text.data());
    const size_t n = text.size();
    size_t i = 0;
    // Everything before `i` has been accepted, and `i` stands at the start of a sequence.
    while (i < n) {
        // Feeds are mostly ASCII: skip eight bytes at a time while none has its high bit.
        if (i + 8 <= n) {
            uint64_t word;
            // Copying the bytes avoids a misaligned read; the mask test gives the same answer in
            // either byte order.
            std::memcpy(&word, s + i, 8);
            if ((word & 0x8080808080808080ULL) == 0) {
                i += 8;
                continue;
            }
        }
        const unsigned char c = s[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        size_t length = 0;
        unsigned char low = 0x80, high = 0xbf;  // the allowed range of the second byte
        if (c >= 0xc2 && c <= 0xdf) {
            length = 2;
        } else if (c >= 0xe0 && c <= 0xef) {
            length = 3;
            if (c == 0xe0)
                low = 0xa0;  // overlong
            else if (c == 0xed)
                high = 0x9f;  // surrogates
        } else if (c >= 0xf0 && c <= 0xf4) {
            length = 4;
            if (c == 0xf0)
                low = 0x90;  // overlong
            else if (c == 0xf4)
                high = 0x8f;  // above U+10FFFF
        } else {
            // A stray continuation byte, 0xc0 or 0xc1, which could only begin overlong forms, or a
            // byte above 0xf4.
            return i;
        }
        // The length is tested first so that no byte past the end is read. The offset returned is
        // that of the lead byte: 0x41 0xe2 0x82 gives 1.
        if (i + length > n || s[i + 1] < low || s[i + 1] > high)
            return i;
        for (size_t k = 2; k < length; ++k)
            if ((s[i + k] & 0xc0) != 0x80)
                return i;
        i += length;
    }
    return std::nullopt;
}

int lineAt(std::string_view text, size_t offset)
{
    const auto end = text.begin() + std::min(offset, text.size());
    return 1 + int(std::count(text.begin(), end, '\n'));
}

void requireUtf8(std::string_view document)
{
    if (const auto bad = firstInvalidUtf8(document))
        throw FeedFormatError("The feed is not valid UTF-8: line " + std::to_string(lineAt(document, *bad))
                              + " has bytes in another encoding.");
}

}  // namespace tavrel::server
