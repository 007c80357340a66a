#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

// Feeds must be UTF-8: anything else would reach the database as broken text.
namespace tavrel::server {

// The offset of the first byte that does not start or continue a valid UTF-8 sequence
// (overlong forms, surrogates and code points above U+10FFFF included), or nothing.
std::optional<size_t> firstInvalidUtf8(std::string_view text);

// 1-based line of a byte offset, for messages.
int lineAt(std::string_view text, size_t offset);

// Throws FeedFormatError naming the line of the first invalid byte.
void requireUtf8(std::string_view document);

}  // namespace tavrel::server
