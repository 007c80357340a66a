#pragma once

#include <cstdint>
#include <string>

// `--demo`, continued: the scout's public catalogue on the demo feed host and one finished
// run with its proposals.
//
//   /catalog/pinas-tv-guide.xml       XMLTV, three days of five channels
//   /catalog/vismin-guide.xml         XMLTV, two weeks of four channels
//   /catalog/isla-listings.json       JSON, the rest of today of four channels
//   /catalog/luzon-regional.xml       XMLTV, two channels; disabled in the catalogue
//   /catalog/old-mirror.xml           answers 503
//
// The feeds name their channels as public guides do: in other cases, with punctuation,
// with or without "HD" and "TV", and under ids of their own.
namespace tavrel::server {

class DemoFeedHost;
class Storage;

void addDemoCatalogFeeds(DemoFeedHost& host);

// Seeds the catalogue at the feed host `base` ("http://127.0.0.1:PORT") and the finished
// run once per database; later, moves the catalogue's addresses to `base` when the host
// listens elsewhere.
void seedDemoScout(Storage& storage, const std::string& base, int64_t now);

}  // namespace tavrel::server
