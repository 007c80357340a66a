/*
 * Turns a feed's address into per-channel figures: the function from catalogScanner() downloads
 * the body, picks a reader by its first character and passes the parsed feed to scanChannels().
 */
#include "scout/catalog_scan.h"

#include <algorithm>
#include <set>

#include "feeds/feed.h"
#include "feeds/feed_fetcher.h"
#include "feeds/feed_reader.h"
#include "guide/intervals.h"

namespace tavrel::server {

namespace {

constexpr int64_t kHour = 3600;
constexpr int64_t kDay = 24 * kHour;

}  // namespace

std::vector<ScannedChannel> scanChannels(const Feed& feed, int64_t now)
{
    const auto byChannel = feed.byChannel();
    std::vector<ScannedChannel> out;
    // The first entry for an id wins; later duplicates are dropped.
    std::set<std::string> listed;
    auto add = [&](const std::string& id, const std::string& name) {
        if (!listed.insert(id).second)
            return;
        ScannedChannel c{id, name.empty() ? id : name};
        if (const auto it = byChannel.find(id); it != byChannel.end()) {
            std::vector<Interval> spans;
            spans.reserve(it->second.size());
            // Starting from now keeps the coverage at zero or above when all programmes have
            // ended.
            int64_t lastEnd = now;
            for (const FeedProgramme* p : it->second) {
                spans.push_back({p->start, p->end});
                lastEnd = std::max(lastEnd, p->end);
            }
            c.programmes = int(it->second.size());
            // Divided as a double, so 5,400 covered seconds give 1.5 hours.
            c.hours48 = double(coveredSeconds(unite(std::move(spans)), now, now + 48 * kHour)) / kHour;
            // Whole days, rounded down: a last end 2.5 days ahead gives 2.
            c.coverageDays = int(std::min<int64_t>((lastEnd - now) / kDay, 366));
        }
        out.push_back(std::move(c));
    };
    for (const auto& c : feed.channels)
        add(c.id, c.displayName);
    // Ids already listed are skipped by add(); the empty name makes the id stand in.
    for (const auto& [id, programmes] : byChannel)
        add(id, "");
    return out;
}

ScanFeed catalogScanner(const FeedFetcher& fetcher)
{
    return [&fetcher](const std::string& url, int64_t now) {
        std::string body = fetcher.fetch(url);
        // Catalogue feeds say nothing of their format: a document opening with "{" is JSON.
        const auto first = body.find_first_not_of(" \t\r\n\xef\xbb\xbf");
        // An empty or blank body has no first character and is read as XMLTV.
        const FeedKind kind = first != std::string::npos && body[first] == '{' ? FeedKind::Json : FeedKind::Xmltv;
        const Feed feed = readFeed(kind, std::move(body));
        return ScannedFeed{kind == FeedKind::Json ? "json-api" : "xmltv", scanChannels(feed, now)};
    };
}

}  // namespace tavrel::server
