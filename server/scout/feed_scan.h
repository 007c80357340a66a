#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "veltrum/epg/v1/sources.pb.h"

// What a scout run needs from the outside world: a catalogue feed downloaded and read
// into its channels, and somewhere to keep the proposals it makes. The server plugs in
// its feed fetcher, feed readers and source desk; tests plug in their own.
namespace tavrel::server {

struct ScannedChannel {
    std::string feedChannelId;
    std::string name;
    int programmes = 0;
    double hours48 = 0;  // hours covered in the 48 hours from the scan
    int coverageDays = 0;  // days from the scan to the last programme's end
};

struct ScannedFeed {
    std::string kind;  // "xmltv" or "json-api"
    std::vector<ScannedChannel> channels;
};

// Downloads and reads the feed at `url`. Throws std::exception with a sentence for people.
using ScanFeed = std::function<ScannedFeed(const std::string& url, int64_t now)>;

// Stores a proposal and returns it as stored (with its id), announcing it.
using StoreProposal = std::function<veltrum::epg::v1::Proposal(const veltrum::epg::v1::Proposal& proposal,
                                                               const std::string& user, int64_t now)>;

}  // namespace tavrel::server
