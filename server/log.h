// Logs go to standard error, one line per event. Never pass tokens, passwords or codes.
#pragma once

#include <string>

namespace tavrel::server {

void logLine(const std::string& line);

}  // namespace tavrel::server
