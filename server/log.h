#pragma once

#include <string>

// Logs go to standard error, one line per event. Never pass tokens, passwords or codes.
namespace tavrel::server {

void logLine(const std::string& line);
// A text a client sent, for a log line: at most 64 bytes, cut on a character boundary and
// marked with "...", so nobody fills the log through a long user name.
std::string clipped(const std::string& text);

}  // namespace tavrel::server
