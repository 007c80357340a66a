/*
 * Serves the generated guide of the demo channels through a feed host, and writes the source and
 * proposal records that point at it. Records hold a base address plus a path, so the paths used
 * for seeding must agree with the routes that are registered. Bodies are made at request time from
 * the channel's index and the time, and no feed is kept between requests. The base address is
 * saved with the records; when the host moves, pointDemoSourcesAt uses it to rewrite them, and
 * lastDemoFeedPort reads the last port from it.
 */
#include "demo_feeds.h"

#include <optional>
#include <set>

#include "demo_guide.h"
#include "feeds/demo_feed_host.h"
#include "feeds/feed_writer.h"
#include "guide/timestamps.h"
#include "storage/storage.h"
#include "veltrum/epg/v1/channels.pb.h"
#include "veltrum/epg/v1/sources.pb.h"

namespace epg = veltrum::epg::v1;

namespace tavrel::server {

namespace {

constexpr int64_t kHour = 3600;
constexpr int64_t kDay = 24 * kHour;

// Decides both which channels get routes and which get a primary source to fetch, so the two stay
// in step.
bool fed(const DemoChannel& c)
{
    return c.mode != epg::CHANNEL_MODE_MANUAL;
}

// Channels whose seeded revisions wait for review keep serving the feed they were seeded
// from, so a fetch does not supersede them; every third of the others retitles one
// programme more than a day ahead each hour, so fetches keep making small revisions.
bool changesHourly(size_t index)
{
    static const std::set<std::string> waiting = {"kalayaan-tv", "bituin", "visayas-hub",  "sinag-movies",
                                                  "sampaguita",  "siklab", "dagat-sports", "bayani"};
    // Indexes 0, 3, 6 and so on qualify, unless the channel is in the waiting list.
    return index % 3 == 0 && !waiting.count(demoChannels()[index].id);
}

Feed demoFeed(size_t index, int64_t now)
{
    const DemoChannel& c = demoChannels()[index];
    const int64_t midnight = manilaMidnight(now);
    Feed feed;
    feed.channels.push_back({c.id, c.name});
    // The same span that the first feeds are seeded with, so on the day of seeding an unchanged
    // channel serves what was already accepted.
    auto programmes = demoProgrammes(index, midnight, midnight + 15 * kDay);
    if (changesHourly(index)) {
        // Points into `programmes`, which must not grow or shrink while these pointers are in use.
        std::vector<epg::Event*> later;
        for (auto& e : programmes)
            if (e.start().seconds() > now + kDay + kHour)
                later.push_back(&e);
        if (!later.empty()) {
            // The pick moves on by one each hour, and the index spreads the channels apart. In
            // hour 1000, index 3 with 50 candidates gives 1021 % 50 = 21, and an hour later 22.
            // The programmes are generated anew on each call, so the added words do not pile up.
            epg::Event& e = *later[size_t(now / kHour + int64_t(index) * 7) % later.size()];
            (*e.mutable_title())["en"] += ": Special Edition";
        }
    }
    for (auto& e : programmes) {
        // The feed entry names the channel itself, so the event does not repeat it.
        e.clear_channel_id();
        feed.programmes.push_back({c.id, std::move(e)});
    }
    return feed;
}

size_t indexOf(const std::string& id)
{
    const auto& channels = demoChannels();
    for (size_t i = 0; i < channels.size(); ++i)
        if (id == channels[i].id)
            return i;
    // An unknown id falls back to the first channel, so callers have to pass ids that are in the
    // demo list.
    return 0;
}

// Which route a fed channel's primary source uses.
std::string primaryPath(size_t index)
{
    // Three channels fetch from routes that misbehave on purpose, so failing sources can be seen;
    // the rest get a working feed.
    const std::string id = demoChannels()[index].id;
    if (id == "mindanao-net")
        return "/broken/unavailable.xml";
    if (id == "likha")
        return "/broken/slow.xml";
    if (id == "bukid")
        return "/broken/malformed.xml";
    // Indexes 2, 7, 12 and so on use JSON, the others XMLTV.
    return index % 5 == 2 ? "/json/" + id + ".json" : "/xmltv/" + id + ".xml";
}

}  // namespace

void addDemoFeeds(DemoFeedHost& host)
{
    const auto& channels = demoChannels();
    for (size_t i = 0; i < channels.size(); ++i) {
        if (!fed(channels[i]))
            continue;
        const std::string id = channels[i].id;
        // Both formats are offered whatever the primary uses, since second sources and proposals
        // point at the other one. The index is captured by value because the body is made after
        // this loop has ended.
        host.add("/xmltv/" + id + ".xml", {.body = [i](int64_t now) { return writeXmltv(demoFeed(i, now)); }});
        host.add("/json/" + id + ".json", {.contentType = "application/json",
                                           .body = [i](int64_t now) { return writeJsonFeed(demoFeed(i, now)); }});
    }
    // One guide with the channels and programmes of the fed channels together.
    host.add("/xmltv/guide.xml", {.body = [](int64_t now) {
                 Feed all;
                 for (size_t i = 0; i < demoChannels().size(); ++i) {
                     if (!fed(demoChannels()[i]))
                         continue;
                     Feed one = demoFeed(i, now);
                     all.channels.push_back(one.channels[0]);
                     for (auto& p : one.programmes)
                         all.programmes.push_back(std::move(p));
                 }
                 return writeXmltv(all);
             }});
    // Answers with the same status that the seeded error of this route's channel mentions.
    host.add("/broken/unavailable.xml",
             {.contentType = "text/plain", .status = 503, .body = [](int64_t) { return "Service unavailable\n"; }});
    // The content is a normal feed; only its delivery is slowed down.
    host.add("/broken/slow.xml",
             {.body = [](int64_t now) { return writeXmltv(demoFeed(indexOf("likha"), now)); }, .dribbleSeconds = 20});
    host.add("/broken/malformed.xml", {.body = [](int64_t now) {
                 const std::string whole = writeXmltv(demoFeed(indexOf("bukid"), now));
                 // Keeps the first third, so the XML ends before its root element is closed and
                 // cannot be parsed.
                 return whole.substr(0, whole.size() / 3);
             }});
}

void seedDemoSources(Transaction& tx, const std::string& base, int64_t now)
{
    const auto& channels = demoChannels();
    // Builds and stores one source. The path decides the format: what begins with "/json/" is a
    // JSON guide, anything else XMLTV, the broken routes included.
    auto source = [&](size_t index, const std::string& id, const std::string& path, int state, int use, bool primary) {
        const DemoChannel& c = channels[index];
        const bool json = path.rfind("/json/", 0) == 0;
        epg::Source s;
        s.set_id(id);
        s.set_channel_id(c.id);
        s.set_kind(json ? "json-api" : "xmltv");
        s.set_site(json ? "Demo JSON guide" : "Demo XMLTV guide");
        s.set_url(base + path);
        s.set_feed_channel_id(c.id);
        if (!json)
            s.set_xmltv_id(c.id);
        s.set_timezone("Asia/Manila");
        s.set_language(index % 2 ? "tl" : "en");
        s.set_coverage_days(14);
        s.set_state(epg::SourceState(state));
        s.set_use(epg::SourceUse(use));
        s.set_primary(primary);
        // Approver, check and terms are filled in only once a source is approved or the channel's
        // own.
        if (state == epg::SOURCE_STATE_APPROVED || state == epg::SOURCE_STATE_OWN) {
            s.set_approved_by("owner");
            // Indexes 1, 5, 9 and so on stay unverified, so both cases can be seen.
            s.set_verified(index % 4 != 1);
            if (s.verified())
                s.set_verified_note("Checked against the broadcast for a week.");
            s.set_terms("Free to use with credit to the channel.");
        }
        s.set_version(1);
        tx.putSource(s);
        return s;
    };

    for (size_t i = 0; i < channels.size(); ++i) {
        const DemoChannel& c = channels[i];
        const std::string id = c.id;
        if (!fed(c)) {
            // Hand-kept channels list the station's own schedule desk, never fetched.
            if (c.sourceState == epg::SOURCE_STATE_HAND)
                source(i, "src-" + id, "/xmltv/" + id + ".xml", epg::SOURCE_STATE_HAND, epg::SOURCE_USE_PRODUCTION,
                       false);
            // A hand-kept channel in any other source state gets no source at all.
            continue;
        }
        // A proposed source has no use yet. Of the others, indexes 1, 4, 7 and so on are pilots
        // and the rest production.
        const int use = c.sourceState == epg::SOURCE_STATE_PROPOSED ? epg::SOURCE_USE_UNSPECIFIED
                        : i % 3 == 1                                ? epg::SOURCE_USE_PILOT
                                                                    : epg::SOURCE_USE_PRODUCTION;
        const std::string primary = primaryPath(i);
        // The id must be the one the channel record names as its primary source.
        source(i, "src-" + id, primary, c.sourceState, use, true);
        // Second sources: the format the primary does not use, so no channel lists one
        // address twice; waiting for approval or approved for pilot.
        const bool jsonPrimary = primary.rfind("/json/", 0) == 0;
        // A primary on a broken route counts as not JSON, so its second source is the working JSON
        // feed.
        const std::string other = jsonPrimary ? "/xmltv/" + id + ".xml" : "/json/" + id + ".json";
        const std::string otherId = "src-" + id + (jsonPrimary ? "-xmltv" : "-json");
        // Indexes 0, 4, 8 get a proposed second source, 2, 6, 10 an approved one, and odd ones
        // none.
        if (i % 4 == 0)
            source(i, otherId, other, epg::SOURCE_STATE_PROPOSED, epg::SOURCE_USE_UNSPECIFIED, false);
        else if (i % 4 == 2)
            source(i, otherId, other, epg::SOURCE_STATE_APPROVED, epg::SOURCE_USE_PILOT, false);
    }

    struct DemoProposal {
        const char* id;
        const char* channel;
        const char* path;
        double confidence;
        const char* evidence;
        bool dismissed;
    };
    // The path may belong to another channel than the one the proposal is for; such doubtful
    // matches carry a lower confidence.
    const DemoProposal proposals[] = {
        {"prop-mindanao-net", "mindanao-net", "/xmltv/mindanao-net.xml", 0.92,
         "The feed's channel \"Mindanao Network\" matches the name; 48 of the next 48 hours covered.", false},
        {"prop-dalisay", "dalisay", "/xmltv/kalayaan-tv.xml", 0.64,
         "A feed channel with a similar name; its schedule looks like a general channel's.", false},
        {"prop-tinig", "tinig", "/json/balita-24.json", 0.81,
         "News programmes at the same times as the community bulletin; the name differs.", false},
        {"prop-likha", "likha", "/xmltv/diwa.xml", 0.35, "Only the genre matches.", true},
    };
    for (const auto& d : proposals) {
        const size_t index = indexOf(d.channel);
        epg::Proposal p;
        p.set_id(d.id);
        p.set_channel_id(d.channel);
        epg::Source& s = *p.mutable_source();
        s.set_channel_id(d.channel);
        const bool json = std::string(d.path).rfind("/json/", 0) == 0;
        s.set_kind(json ? "json-api" : "xmltv");
        s.set_site(json ? "Demo JSON guide" : "Demo XMLTV guide");
        s.set_url(base + d.path);
        // Takes the file name without its ending as the feed's channel id: "/json/balita-24.json"
        // becomes "balita-24". The served feed uses that id, not the one of the channel the
        // proposal is for.
        std::string feedChannel = d.path;
        feedChannel = feedChannel.substr(feedChannel.rfind('/') + 1);
        feedChannel = feedChannel.substr(0, feedChannel.find('.'));
        s.set_feed_channel_id(feedChannel);
        if (!json)
            s.set_xmltv_id(feedChannel);
        s.set_timezone("Asia/Manila");
        s.set_coverage_days(2);
        s.set_state(epg::SOURCE_STATE_PROPOSED);
        p.set_found_by("scout");
        p.set_evidence(d.evidence);
        p.set_confidence(d.confidence);
        // Ten minutes per index, so proposals for different channels have different ages.
        setTime(p.mutable_created_at(), now - int64_t(index) * 600);
        p.set_dismissed(d.dismissed);
        tx.putProposal({p, false});
    }
    // Saved with the records, so a later start can tell which part of their URLs to replace.
    tx.putMeta("demo_feed_base", base);
}

// Moves the records of a database seeded earlier to the address the feed host has now.
void pointDemoSourcesAt(Storage& storage, const std::string& base)
{
    storage.write([&](Transaction& tx) {
        const auto before = tx.meta("demo_feed_base");
        // Nothing to do when no demo sources were seeded or the address is unchanged.
        if (!before || *before == base)
            return;
        for (auto s : tx.sources("")) {
            // The slash ends the match at the port, so 80 does not match 8080. Sources that point
            // elsewhere are left alone.
            if (s.url().rfind(*before + "/", 0) != 0)
                continue;
            s.set_url(base + s.url().substr(before->size()));
            s.set_version(s.version() + 1);
            tx.putSource(s);
        }
        for (auto r : tx.proposals("", true)) {
            auto& s = *r.proposal.mutable_source();
            if (s.url().rfind(*before + "/", 0) != 0)
                continue;
            s.set_url(base + s.url().substr(before->size()));
            tx.putProposal(r);
        }
        // Changed in the same transaction as the URLs, so the saved base keeps matching them.
        tx.putMeta("demo_feed_base", base);
    });
}

// Gives the port saved with the demo sources, or 0 when there is none to reuse.
int lastDemoFeedPort(Storage& storage)
{
    std::optional<std::string> base;
    storage.read([&](Transaction& tx) { base = tx.meta("demo_feed_base"); });
    if (!base)
        return 0;
    // The last colon, because the scheme has one too. Without a port the text after it starts with
    // "//", stoi throws, and the result is 0.
    const auto colon = base->rfind(':');
    try {
        return colon == std::string::npos ? 0 : std::stoi(base->substr(colon + 1));
    } catch (const std::exception&) {
        return 0;
    }
}

}  // namespace tavrel::server
