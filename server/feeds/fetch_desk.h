#pragma once

#include <cstdint>
#include <future>
#include <map>
#include <mutex>
#include <string>

#include "veltrum/epg/v1/revisions.pb.h"
#include "veltrum/epg/v1/sources.pb.h"

namespace tavrel::server {

class ChangeSink;
class FeedFetcher;
class RevisionDesk;
class Storage;

// Fetching a channel's primary source into a revision, and probing a feed address.
// Downloads block for up to the fetcher's time-out: call these from the fetch workers,
// never from gRPC's threads or the general worker pool.
class FetchDesk {
public:
    FetchDesk(Storage& storage, ChangeSink& sink, RevisionDesk& revisions, const FeedFetcher& fetcher)
        : m_storage(storage)
        , m_sink(sink)
        , m_revisions(revisions)
        , m_fetcher(fetcher)
    {
    }

    // Downloads and reads the channel's primary source, and stores the programmes of the
    // coming 14 days as a revision (id 0 when nothing changed). The outcome becomes the
    // channel's fetch state. Throws ServiceError: 5 for an unknown channel or a feed that
    // answered 404, 9 for a manual channel, a channel without a primary source, or a feed
    // that cannot be fetched or read. While a fetch of the channel is under way, a second
    // one waits for it and shares its outcome rather than store the same feed twice.
    veltrum::epg::v1::Revision fetchChannel(const std::string& channelId, const std::string& user, int64_t now);

    // The channels of the feed at `url` with their programme counts and hours covered in
    // the 48 hours from `now`. Throws ServiceError: 3 for an address that is not http(s)
    // or an unknown kind, 5 for a feed that answered 404, 9 for one that cannot be
    // fetched or read.
    veltrum::epg::v1::ProbeFeedResponse probe(const std::string& url, const std::string& kind, int64_t now);

private:
    veltrum::epg::v1::Revision fetchOnce(const std::string& channelId, const std::string& user, int64_t now);
    void recordFetch(const std::string& channelId, const std::string& user, int64_t now, const std::string& error,
                     int64_t revisionId);

    Storage& m_storage;
    ChangeSink& m_sink;
    RevisionDesk& m_revisions;
    const FeedFetcher& m_fetcher;
    std::mutex m_fetchingMutex;
    std::map<std::string, std::shared_future<veltrum::epg::v1::Revision>> m_fetching;  // by channel
};

}  // namespace tavrel::server
