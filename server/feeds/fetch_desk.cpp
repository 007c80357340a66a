/*
 * Fetches a channel's primary feed and proposes its programmes as a revision, or probes an address
 * and reports what it carries. fetchChannel() merges simultaneous calls for one channel;
 * fetchOnce() reads the settings, downloads, picks the channel, cuts the programmes to the horizon
 * and hands them to the revision desk, then recordFetch() notes the outcome on the channel.
 * probe() shares the download step but records nothing.
 */
#include "feeds/fetch_desk.h"

#include <map>
#include <optional>
#include <set>
#include <stdexcept>

#include "feeds/feed_fetcher.h"
#include "feeds/feed_reader.h"
#include "guide/intervals.h"
#include "guide/revision_desk.h"
#include "guide/run_write.h"
#include "service_error.h"
#include "storage/storage.h"

namespace epg = veltrum::epg::v1;

namespace tavrel::server {

namespace {

constexpr int64_t kHour = 3600;
constexpr int64_t kFeedHorizon = 14 * 24 * kHour;

// A download or a document that failed: 5 when the feed's server says it has no such
// feed, else 9, never 14 (which clients read as "cannot reach the server").
ServiceError feedFailure(const std::string& message, long httpStatus = 0)
{
    return ServiceError(httpStatus == 404 ? Code::NotFound : Code::FailedPrecondition, message);
}

// The downloaded and read feed; throws ServiceError.
Feed download(const FeedFetcher& fetcher, const std::string& url, std::optional<FeedKind> kind, size_t* bytes = nullptr)
{
    // Errors of the address, the transfer and the format each become a ServiceError, so callers
    // need to handle only that type.
    std::string body;
    try {
        body = fetcher.fetch(url);
    } catch (const FetchError& e) {
        throw feedFailure(e.what(), e.httpStatus());
    } catch (const std::invalid_argument& e) {
        throw ServiceError(Code::InvalidArgument, e.what());
    }
    // Taken before the body is moved into the reader below. It is the size after decompression.
    if (bytes)
        *bytes = body.size();
    try {
        return readFeed(kind, std::move(body));
    } catch (const FeedFormatError& e) {
        throw feedFailure(e.what());
    }
}

}  // namespace

epg::Revision FetchDesk::fetchChannel(const std::string& channelId, const std::string& user, int64_t now)
{
    // Whoever inserts the channel's entry does the fetch; callers arriving meanwhile take a copy
    // of the same future and wait. They get the first caller's outcome, made with that caller's
    // `user` and `now`.
    std::promise<epg::Revision> mine;
    std::shared_future<epg::Revision> outcome;
    bool fetching = false;
    {
        std::lock_guard lock(m_fetchingMutex);
        auto [it, first] = m_fetching.try_emplace(channelId);
        if (first)
            it->second = mine.get_future().share();
        // Copied under the lock, since the entry may be erased as soon as the fetch ends. The lock
        // is not held during the download, so other channels are not blocked.
        outcome = it->second;
        fetching = first;
    }
    if (fetching) {
        try {
            mine.set_value(fetchOnce(channelId, user, now));
        } catch (...) {
            // An exception must reach the promise too; if it escaped here, the entry would stay
            // and later calls would never fetch again.
            mine.set_exception(std::current_exception());
        }
        // Erased only after the outcome is set, so a caller who finds the entry gets a result, and
        // the next call starts a new fetch.
        std::lock_guard lock(m_fetchingMutex);
        m_fetching.erase(channelId);
    }
    // Returns the revision or rethrows the stored exception, for the fetching caller and the
    // waiting ones alike.
    return outcome.get();
}

epg::Revision FetchDesk::fetchOnce(const std::string& channelId, const std::string& user, int64_t now)
{
    std::optional<ChannelRecord> channel;
    std::optional<epg::Source> source;
    // Copies the records out so that the slow download happens after this read. The refusals below
    // come before the try block, so they do not count as failed fetches.
    m_storage.read([&](Transaction& tx) {
        channel = tx.channel(channelId);
        if (channel && !channel->primarySourceId.empty())
            source = tx.source(channel->primarySourceId);
    });
    if (!channel)
        throw ServiceError(Code::NotFound, "This channel does not exist.");
    if (channel->mode == epg::CHANNEL_MODE_MANUAL)
        throw ServiceError(Code::FailedPrecondition, "This channel takes no feed.");
    if (!source)
        throw ServiceError(Code::FailedPrecondition,
                           "This channel has no primary source to fetch. Make one of its sources primary first.");

    epg::Revision revision;
    try {
        const Feed feed = download(m_fetcher, source->url(), feedKindOf(source->kind()));
        // The explicit feed channel id wins over the XMLTV id. With neither set, a feed with
        // programmes for exactly one channel needs no choice, and that channel is taken.
        std::string wanted = source->feed_channel_id().empty() ? source->xmltv_id() : source->feed_channel_id();
        const auto byChannel = feed.byChannel();
        if (wanted.empty() && byChannel.size() == 1)
            wanted = byChannel.begin()->first;
        const auto it = byChannel.find(wanted);
        if (it == byChannel.end())
            throw feedFailure(wanted.empty() ? "The feed carries several channels; set the source's feed channel id "
                                               "to choose one."
                                             : "The feed has no programmes for its channel \"" + wanted + "\".");
        // Keeps what is still running or starts within 14 days: a programme that ends exactly at
        // `now` is dropped, as is one that starts exactly 14 days ahead. Only the kept ones become
        // Event messages.
        std::vector<epg::Event> events;
        for (const FeedProgramme* p : it->second)
            if (p->end > now && p->start < now + kFeedHorizon)
                events.push_back(p->event());
        if (events.empty())
            throw feedFailure("The feed has no programmes of its channel \"" + wanted + "\" in the coming 14 days.");
        const std::string origin = "feed " + (source->site().empty() ? source->url() : source->site());
        revision = m_revisions.propose(channelId, source->id(), origin, std::move(events), user, now);
    } catch (const ServiceError& e) {
        // A channel made manual meanwhile is no fetch failure.
        if (e.code() != Code::FailedPrecondition || std::string(e.what()) != "This channel takes no feed.")
            recordFetch(channelId, user, now, e.what(), 0);
        // Rethrown whether recorded or not, so the callers learn of it. The exception above is
        // recognised by its exact sentence, so rewording that sentence means changing the
        // comparison as well.
        throw;
    }
    // Outside the try block, so an error while noting the success is not recorded as a failed
    // fetch.
    recordFetch(channelId, user, now, "", revision.id());
    return revision;
}

void FetchDesk::recordFetch(const std::string& channelId, const std::string& user, int64_t now,
                            const std::string& error, int64_t revisionId)
{
    // A write of its own, apart from the proposal, so a failure is noted even though no revision
    // came of it.
    runWrite(m_storage, m_sink, user, now, [&](Transaction& tx, WriteLog& log) {
        // Read again because the channel may have changed or gone during the download; writing
        // back the earlier copy would undo such changes.
        auto c = tx.channel(channelId);
        if (!c)
            return 0;
        c->lastFetchAt = now;
        if (error.empty()) {
            c->lastSuccessAt = now;
            c->lastError.clear();
            c->consecutiveFailures = 0;
        } else {
            // lastSuccessAt is left alone, so it still tells when the last good fetch was.
            c->lastError = error;
            c->consecutiveFailures += 1;
        }
        c->version += 1;
        tx.putChannel(*c);
        nlohmann::json detail = {{"ok", error.empty()}};
        if (error.empty())
            detail["revisionId"] = revisionId;
        else
            detail["error"] = error;
        log.audit("channel.fetch", "channel", channelId, detail);
        log.changed(epg::CHANGE_EVENT_KIND_UPDATED, "channel", channelId, c->version);
        return 0;
    });
}

epg::ProbeFeedResponse FetchDesk::probe(const std::string& url, const std::string& kind, int64_t now)
{
    // An empty kind lets readFeed() judge by the document, while an unknown one is refused before
    // anything is downloaded.
    std::optional<FeedKind> k;
    if (!kind.empty()) {
        k = feedKindOf(kind);
        if (!k)
            throw ServiceError(Code::InvalidArgument, "Choose \"xmltv\" or \"json\" as the feed's kind.");
    }
    size_t bytes = 0;
    const Feed feed = download(m_fetcher, url, k, &bytes);

    epg::ProbeFeedResponse out;
    out.set_bytes(int64_t(bytes));
    const auto byChannel = feed.byChannel();
    // emplace keeps the first name when a feed lists an id twice.
    std::map<std::string, std::string> names;
    for (const auto& c : feed.channels)
        names.emplace(c.id, c.displayName);
    auto add = [&](const std::string& id) {
        auto* pc = out.add_channels();
        pc->set_feed_channel_id(id);
        auto name = names.find(id);
        // A channel without a name shows its id instead.
        pc->set_name(name == names.end() || name->second.empty() ? id : name->second);
        auto programmes = byChannel.find(id);
        if (programmes == byChannel.end())
            return;
        pc->set_events(int(programmes->second.size()));
        std::vector<Interval> spans;
        spans.reserve(programmes->second.size());
        for (const FeedProgramme* p : programmes->second)
            spans.push_back({p->start, p->end});
        // Counts from `now` to 48 hours ahead, as a fraction: 5400 covered seconds give 1.5.
        pc->set_hours_covered48h(double(coveredSeconds(unite(std::move(spans)), now, now + 48 * kHour)) / kHour);
    };
    // Channels the feed declares come first, in document order, then those that appear only in
    // programmes, by id. The set keeps an id from being listed twice.
    std::set<std::string> listed;
    for (const auto& c : feed.channels)
        if (listed.insert(c.id).second)
            add(c.id);
    for (const auto& [id, programmes] : byChannel)
        if (listed.insert(id).second)
            add(id);
    return out;
}

}  // namespace tavrel::server
