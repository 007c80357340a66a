/*
 * Sets up the scout's demo catalogue twice from one table: as feeds the demo host answers, and as
 * catalogue rows in storage that point at them. Because addDemoCatalogFeeds and seedDemoScout both
 * walk catalogEntries, the paths in the rows match the paths served. Feed contents are computed
 * from demoProgrammes when a body is asked for, while the rows and one finished run are written
 * once and afterwards only follow the host's address.
 */
#include "demo_scout.h"

#include "demo_guide.h"
#include "feeds/demo_feed_host.h"
#include "feeds/feed_writer.h"
#include "guide/timestamps.h"
#include "storage/scout_table.h"
#include "storage/storage.h"

namespace epg = veltrum::epg::v1;

namespace tavrel::server {

namespace {

constexpr int64_t kHour = 3600;
constexpr int64_t kDay = 24 * kHour;

struct Listed {
    const char* channel;  // ours, whose programmes the feed carries
    // The feed's own id for the channel; it ties the feed's channel list to its programmes and
    // need not resemble our id.
    const char* feedId;
    const char* name;  // as the feed writes it
};

struct CatalogEntry {
    const char* path;
    const char* site;
    const char* variant;
    int rank;
    // Affects only the stored row; the host serves the feed either way.
    bool enabled;
    bool json;
    // Counted in whole Manila days, so what is still ahead shrinks during the day: at 15:00 a
    // 3-day feed has 57 hours left and a 1-day feed has 9.
    int64_t days;  // programmes from today's Manila midnight on; 0 for a feed that fails
    std::vector<Listed> channels;
};

const std::vector<CatalogEntry>& catalogEntries()
{
    // The order fixes the stored ids, feed-demo-1 onwards. The elements must stay in place once
    // built, since the feed bodies keep pointers to them.
    static const std::vector<CatalogEntry> entries = {
        {"/catalog/pinas-tv-guide.xml",
         "Pinas TV Guide",
         "",
         1,
         true,
         false,
         3,
         {{"kalayaan-tv", "kalayaan.ph", "KALAYAAN TV HD"},
          {"bituin", "bituin.ph", "Bituin Channel HD"},
          {"mindanao-net", "mindanao.ph", "Mindanao Network HD"},
          {"dalisay", "dalisay.ph", "Dalisay Faith"},
          {"sugbo", "sugbo.ph", "Sugbo-TV"}}},
        {"/catalog/vismin-guide.xml",
         "VisMin Guide",
         "Visayas and Mindanao",
         2,
         true,
         false,
         14,
         {{"visayas-hub", "VisayasHub.ph", "Visayas Hub"},
          {"dayaw", "DayawDavao.ph", "Dayaw Davao HD"},
          {"tinig", "Tinig.ph", "Tinig Community"},
          {"mindanao-net", "MindanaoNet.ph", "Mindanao-Network"}}},
        {"/catalog/isla-listings.json",
         "Isla Listings",
         "",
         3,
         true,
         true,
         1,
         {{"tinig", "tinig-community", "Tinig Community TV"},
          {"dalisay", "dalisay-faith", "DALISAY FAITH TV"},
          {"likha", "likha-arts", "Likha Arts"},
          {"habagat", "habagat", "Habagat Weather HD"}}},
        {"/catalog/luzon-regional.xml",
         "Luzon Regional EPG",
         "Luzon",
         4,
         false,
         false,
         7,
         {{"luzon-one", "luzon1.ph", "Luzon One"}, {"amianan", "amianan.ph", "Amianan Ilocos TV"}}},
        {"/catalog/old-mirror.xml", "EPG Mirror", "", 5, true, false, 0, {}},
    };
    return entries;
}

// An unknown id gives 0, the same as the first channel, so a mistyped id in catalogEntries raises
// no error and carries that channel's programmes.
size_t indexOf(const std::string& id)
{
    const auto& channels = demoChannels();
    for (size_t i = 0; i < channels.size(); ++i)
        if (id == channels[i].id)
            return i;
    return 0;
}

Feed catalogFeed(const CatalogEntry& entry, int64_t now)
{
    const int64_t midnight = manilaMidnight(now);
    Feed feed;
    for (const auto& l : entry.channels) {
        feed.channels.push_back({l.feedId, l.name});
        for (auto& e : demoProgrammes(indexOf(l.channel), midnight, midnight + entry.days * kDay)) {
            // Removes our channel id, leaving the feed's own id as the only link between programme
            // and channel.
            e.clear_channel_id();
            feed.programmes.push_back({l.feedId, std::move(e)});
        }
    }
    return feed;
}

// A run a scheduler made yesterday over the channels still short of a source; its
// proposals are the demo's own.
epg::ScoutRun demoRun(int64_t now)
{
    struct Result {
        const char* channel;
        const char* proposal;
        double hours;
        const char* foundBy;
    };
    // These are the channels that demoChannels lists with source state PROPOSED or NONE. The
    // totals below come from the size of this array, so a new row keeps them right.
    const Result results[] = {
        {"mindanao-net", "prop-mindanao-net", 48, "Pinas TV Guide"},
        {"likha", "prop-likha", 24, "Isla Listings"},
        {"dalisay", "prop-dalisay", 48, "Pinas TV Guide"},
        {"tinig", "prop-tinig", 48, "VisMin Guide"},
    };
    epg::ScoutRun run;
    run.set_id("scout-demo");
    run.set_state(epg::SCOUT_RUN_STATE_DONE);
    run.set_started_by("scheduler");
    setTime(run.mutable_started_at(), now - kDay);
    // The run lasts 95 seconds; the scan time that seedDemoScout gives the feeds, 30 seconds after
    // the start, falls inside it.
    setTime(run.mutable_finished_at(), now - kDay + 95);
    run.set_channels_total(int(std::size(results)));
    run.set_channels_done(int(std::size(results)));
    run.set_proposals_created(int(std::size(results)));
    for (const auto& r : results) {
        auto* out = run.add_results();
        out->set_channel_id(r.channel);
        out->add_proposal_ids(r.proposal);
        out->set_best_hours(r.hours);
        out->set_found_by(r.foundBy);
        out->set_note("1 source proposed.");
    }
    return run;
}

}  // namespace

void addDemoCatalogFeeds(DemoFeedHost& host)
{
    for (const auto& entry : catalogEntries()) {
        if (entry.days == 0) {
            host.add(entry.path, {.contentType = "text/plain", .status = 503, .body = [](int64_t) {
                                      return std::string("Service unavailable\n");
                                  }});
            continue;
        }
        // The body runs after this loop has ended, so it holds a pointer into the static list,
        // which lives as long as the program.
        const CatalogEntry* e = &entry;
        host.add(entry.path, {.contentType = entry.json ? "application/json" : "application/xml; charset=utf-8",
                              .body = [e](int64_t now) {
                                  const Feed feed = catalogFeed(*e, now);
                                  return e->json ? writeJsonFeed(feed) : writeXmltv(feed);
                              }});
    }
}

void seedDemoScout(Storage& storage, const std::string& base, int64_t now)
{
    storage.write([&](Transaction& tx) {
        // The stored base tells three cases apart: absent means seed everything, equal means
        // nothing to do, and different means move the addresses.
        const auto before = tx.meta("demo_catalog_base");
        if (before) {
            if (*before == base)
                return;
            for (auto f : tx.scout().catalog()) {
                // The added slash makes the match end at the port, so a base on port 80 does not
                // match an address on port 8080. Rows elsewhere are left as they are.
                if (f.url().rfind(*before + "/", 0) != 0)
                    continue;
                // The cut keeps the slash and the path, and only the host part changes.
                f.set_url(base + f.url().substr(before->size()));
                f.set_version(f.version() + 1);
                tx.scout().putCatalogFeed(f);
            }
            tx.putMeta("demo_catalog_base", base);
            return;
        }
        const int64_t scanned = now - kDay + 30;
        int n = 0;
        for (const auto& entry : catalogEntries()) {
            epg::CatalogFeed f;
            f.set_id("feed-demo-" + std::to_string(++n));
            f.set_url(base + entry.path);
            f.set_site(entry.site);
            f.set_variant(entry.variant);
            f.set_rank(entry.rank);
            f.set_enabled(entry.enabled);
            // A disabled feed gets no scan time, error or channel count, as one that was never
            // scanned.
            if (entry.enabled) {
                setTime(f.mutable_last_scanned(), scanned);
                if (entry.days == 0)
                    f.set_last_error("The feed answered HTTP 503.");
                else
                    f.set_channels_in_feed(int(entry.channels.size()));
            }
            f.set_version(1);
            tx.scout().putCatalogFeed(f);
        }
        tx.scout().putRun(demoRun(now));
        // Stored in the same write as the rows, so that the next start finds them and does not
        // seed again.
        tx.putMeta("demo_catalog_base", base);
    });
}

}  // namespace tavrel::server
