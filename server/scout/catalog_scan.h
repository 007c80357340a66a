#pragma once

#include "scout/feed_scan.h"

// The server's way of scanning a catalogue feed: downloaded with the feed fetcher's
// limits, read as XMLTV or JSON by its first character, and measured per channel.
namespace tavrel::server {

struct Feed;
class FeedFetcher;

// Per channel of `feed`: its name, programme count, hours covered in [now, now + 48 h)
// and the whole days from `now` to its last programme's end. Channels are listed in the
// feed's order, then channels that only have programmes.
std::vector<ScannedChannel> scanChannels(const Feed& feed, int64_t now);

// Downloads through `fetcher`, which must outlive the returned function. Throws
// std::exception with the fetcher's or reader's sentence.
ScanFeed catalogScanner(const FeedFetcher& fetcher);

}  // namespace tavrel::server
