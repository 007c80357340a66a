#pragma once

#include <cstdint>
#include <string>

// What the demo feed host serves, and the demo's sources and proposals that point at it.
//
//   /xmltv/<channel>.xml, /json/<channel>.json   one channel's feed, 14 days ahead; some
//                                                channels change a programme every hour
//   /xmltv/guide.xml                             every fed channel in one document
//   /broken/unavailable.xml                      answers 503
//   /broken/slow.xml                             a good feed that takes about 20 s
//   /broken/malformed.xml                        XMLTV cut off mid-document
namespace tavrel::server {

class DemoFeedHost;
class Storage;
class Transaction;

void addDemoFeeds(DemoFeedHost& host);

// The demo's sources (one primary per fed channel, in every state and use) and a few
// live and dismissed proposals, at the feed host `base` ("http://127.0.0.1:PORT").
void seedDemoSources(Transaction& tx, const std::string& base, int64_t now);

// The feed host listens on another port than when the demo was seeded: the demo's
// source addresses follow it. Remembers `base` for the next start.
void pointDemoSourcesAt(Storage& storage, const std::string& base);

// The port the feed host had last time, or 0.
int lastDemoFeedPort(Storage& storage);

}  // namespace tavrel::server
