#pragma once

#include <string>

#include "feeds/feed.h"

// Writing the feed model as an XMLTV document or as our JSON feed, for the demo feed
// host, tests and benchmarks. Times are written in Manila time (+0800).
namespace tavrel::server {

std::string writeXmltv(const Feed& feed);
std::string writeJsonFeed(const Feed& feed);

}  // namespace tavrel::server
