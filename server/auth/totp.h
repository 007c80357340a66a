#pragma once

#include <cstdint>
#include <optional>
#include <string>

// Time-based one-time codes: 6 digits, 30 s steps, HMAC-SHA1, secrets in base32.
namespace tavrel::server::totp {

std::string base32Encode(const std::string& bytes);
std::optional<std::string> base32Decode(const std::string& text);

// A new random secret, base32.
std::string newSecret();
// The code for the 30-second step that holds `unixSeconds`.
std::string code(const std::string& secretBase32, int64_t unixSeconds);
// The 30-second step whose code `code` is. Accepts the current step and one step either
// side, for clocks a little apart; nothing when it matches none of them.
std::optional<int64_t> acceptedStep(const std::string& secretBase32, const std::string& code, int64_t unixSeconds);
// The otpauth URI an authenticator app reads.
std::string uri(const std::string& issuer, const std::string& account, const std::string& secretBase32);

}  // namespace tavrel::server::totp
