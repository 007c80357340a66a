/*
 * Keeps the feed catalogue and runs the scouting. start() stores a RUNNING record and gives a Job
 * to a new thread, where work() downloads the enabled feeds, matches their channels by name, and
 * stores proposals through m_propose and results through progress(). Readers see only the stored
 * run; the Job carries the flags shared between desk and thread. The thread checks `cancelled` and
 * writes under one hold of m_mutex, which cancel() and stop() also take to set the flag.
 * recoverInterrupted() belongs before the first start(), since a leftover RUNNING record blocks
 * new runs.
 */
#include "scout/scout_desk.h"

#include <algorithm>
#include <cmath>
#include <set>

#include "clock.h"
#include "guide/event_rules.h"
#include "guide/random_id.h"
#include "guide/run_write.h"
#include "log.h"
#include "scout/name_match.h"
#include "service_error.h"
#include "storage/scout_table.h"

namespace epg = veltrum::epg::v1;

namespace tavrel::server {

namespace {

// Inclusive: two names of two words each that share one word score exactly 0.5 and still count.
constexpr double kMinSimilarity = 0.5;
// Counted per scouted channel over all feeds together, not per feed.
constexpr size_t kProposalsPerChannel = 3;
constexpr const char* kInterrupted =
    "The server stopped before this run finished; the channels it had not reached were not scouted. Start a new "
    "run for them.";

// Rounds to the nearest whole percent: 0.667 becomes "67%".
std::string percent(double share)
{
    return std::to_string(int(std::lround(share * 100))) + "%";
}

std::string hoursText(double hours)
{
    char out[16];
    std::snprintf(out, sizeof out, "%.1f", hours);
    return out;
}

// The part after "://", or from the start without a scheme, up to the first port, path, query or
// fragment mark. Empty when nothing stands there, which checkAddress() relies on.
std::string hostOf(const std::string& url)
{
    const auto scheme = url.find("://");
    const auto start = scheme == std::string::npos ? 0 : scheme + 3;
    const auto end = url.find_first_of(":/?#", start);
    return url.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

// Expects an address already trimmed, because a blank anywhere in it is refused.
void checkAddress(const std::string& url)
{
    // rfind() from position 0 can match only at the start, which makes this a prefix test.
    const bool http = url.rfind("http://", 0) == 0 || url.rfind("https://", 0) == 0;
    if (!http || hostOf(url).empty() || url.size() > 2000 || url.find_first_of(" \t\r\n") != std::string::npos)
        throw ServiceError(Code::InvalidArgument, "Give the feed's address as an http:// or https:// address.");
}

struct Scanned {
    epg::CatalogFeed feed;
    ScannedFeed scan;
};

// Points into the vector of Scanned that work() fills, so that vector must not grow or go away
// while candidates are in use.
struct Candidate {
    const Scanned* source;
    const ScannedChannel* channel;
    double similarity;
};

// Compares our channel with each scanned one and returns the matches, best first.
std::vector<Candidate> candidatesFor(const ChannelRecord& ours, const std::vector<Scanned>& scanned)
{
    std::vector<Candidate> out;
    for (const auto& s : scanned)
        for (const auto& c : s.scan.channels) {
            // The best of three comparisons counts, so a feed channel with an unlike display name
            // can still match through its id.
            const double similarity =
                std::max({nameSimilarity(ours.name, c.name), nameSimilarity(ours.name, c.feedChannelId),
                          nameSimilarity(ours.id, c.feedChannelId)});
            if (similarity >= kMinSimilarity)
                out.push_back({&s, &c, similarity});
        }
    // Similarity decides before hours, and hours before the lower rank: 1.0 with 20 hours goes
    // ahead of 0.8 with 48. Full ties keep the catalogue's order because the sort is stable.
    std::stable_sort(out.begin(), out.end(), [](const Candidate& a, const Candidate& b) {
        if (a.similarity != b.similarity)
            return a.similarity > b.similarity;
        if (a.channel->hours48 != b.channel->hours48)
            return a.channel->hours48 > b.channel->hours48;
        return a.source->feed.rank() < b.source->feed.rank();
    });
    return out;
}

// A candidate below the hours asked for is still proposed, its evidence opening with "Weak".
epg::Proposal proposalOf(const ChannelRecord& ours, const Candidate& c, const std::string& runId, double minHours,
                         int64_t now)
{
    const ScannedChannel& ch = *c.channel;
    const epg::CatalogFeed& feed = c.source->feed;
    // As an example of the confidence set below, similarity 0.8 with 24 hours gives 0.8 * (0.7 +
    // 0.15) = 0.68.
    epg::Proposal p;
    p.set_channel_id(ours.id);
    p.set_found_by("Scout run " + runId);
    const std::string shown = ch.name.empty() ? ch.feedChannelId : ch.name;
    // Strictly less: exactly 12 hours when 12 were asked for is not weak. work() counts weak
    // proposals by the same test.
    const std::string weak = ch.hours48 < minHours ? "Weak: it covers less than the " + hoursText(minHours)
                                                         + " hours of the next 48 asked for. "
                                                   : std::string();
    p.set_evidence(weak + "The feed of " + feed.site() + " lists \"" + shown + "\" (" + ch.feedChannelId
                   + "), which matches \"" + ours.name + "\" by name (" + percent(c.similarity) + "); its "
                   + std::to_string(ch.programmes) + " programmes cover " + hoursText(ch.hours48)
                   + " hours of the next 48.");
    // Full marks for the same name with two full days ahead; a thin feed costs up to 30%.
    p.set_confidence(c.similarity * (0.7 + 0.3 * std::min(ch.hours48, 48.0) / 48.0));
    p.mutable_created_at()->set_seconds(now);
    auto* s = p.mutable_source();
    s->set_channel_id(ours.id);
    s->set_kind(c.source->scan.kind);
    s->set_site(feed.site());
    s->set_url(feed.url());
    s->set_feed_channel_id(ch.feedChannelId);
    if (c.source->scan.kind == "xmltv")
        s->set_xmltv_id(ch.feedChannelId);
    s->set_variant(feed.variant());
    s->set_coverage_days(ch.coverageDays);
    s->set_state(epg::SOURCE_STATE_PROPOSED);
    return p;
}

// A hand-kept channel's source is its own schedule desk.
bool hasApprovedSource(const ChannelRecord& channel)
{
    return channel.sourceState == epg::SOURCE_STATE_APPROVED || channel.sourceState == epg::SOURCE_STATE_OWN
           || channel.sourceState == epg::SOURCE_STATE_HAND;
}

// Returns a copy, so a caller that changes the run has to put it back itself, as cancel() does.
epg::ScoutRun storedRun(Transaction& tx, const std::string& id)
{
    if (id.empty())
        throw ServiceError(Code::InvalidArgument, "Say which scout run.");
    auto run = tx.scout().run(id);
    if (!run)
        throw ServiceError(Code::NotFound, "This scout run does not exist.");
    return *run;
}

}  // namespace

// Shared by the desk's map and the run's thread, each through its own shared_ptr. The plain fields
// are filled before the thread starts and not changed afterwards, so the thread reads them without
// the lock.
struct ScoutDesk::Job {
    std::string runId;
    std::string user;
    // Copies taken at the start; later edits of a channel do not reach this run.
    std::vector<ChannelRecord> channels;
    bool useAgent = false;
    double minHours = 0;
    // Set under m_mutex, but atomic because work() also reads it between steps without the lock.
    std::atomic<bool> cancelled{false};
    // The last thing the thread sets, so a join after seeing it is short.
    std::atomic<bool> done{false};
    std::thread thread;
};

ScoutDesk::ScoutDesk(Storage& storage, ChangeSink& sink, ScanFeed scan, StoreProposal propose)
    : m_storage(storage)
    , m_sink(sink)
    , m_scan(std::move(scan))
    , m_propose(std::move(propose))
{
}

// Destroying a std::thread that is still joinable ends the process, so the threads are joined
// first.
ScoutDesk::~ScoutDesk()
{
    stop();
}

std::vector<epg::CatalogFeed> ScoutDesk::catalog()
{
    std::vector<epg::CatalogFeed> out;
    m_storage.read([&](Transaction& tx) { out = tx.scout().catalog(); });
    return out;
}

// Trims and checks the feed before opening the write. Only the address, site, variant and rank are
// taken from the caller; id, version and the enabled flag are set here.
epg::CatalogFeed ScoutDesk::addCatalogFeed(const Caller& caller, epg::CatalogFeed feed, int64_t now)
{
    // An address of blanks only becomes empty, which checkAddress() refuses.
    const auto first = feed.url().find_first_not_of(" \t"), last = feed.url().find_last_not_of(" \t");
    feed.set_url(first == std::string::npos ? std::string() : feed.url().substr(first, last - first + 1));
    checkAddress(feed.url());
    if (feed.site().empty())
        feed.set_site(hostOf(feed.url()));
    checkLength(feed.site(), 200, "A site");
    checkLength(feed.variant(), 100, "A variant");
    if (feed.rank() < 0)
        throw ServiceError(Code::InvalidArgument, "The rank cannot be negative.");
    return runWrite(m_storage, m_sink, caller.user, now, [&](Transaction& tx, WriteLog& log) {
        // Compares the trimmed text exactly, so a trailing slash makes it a different feed.
        for (const auto& f : tx.scout().catalog())
            if (f.url() == feed.url())
                throw ServiceError(Code::FailedPrecondition, "This feed is already in the catalogue.");
        epg::CatalogFeed stored;
        stored.set_id(randomId("feed"));
        stored.set_url(feed.url());
        stored.set_site(feed.site());
        stored.set_variant(feed.variant());
        stored.set_rank(feed.rank());
        stored.set_enabled(true);
        stored.set_version(1);
        tx.scout().putCatalogFeed(stored);
        log.audit(
            "catalog.add", "catalog_feed", stored.id(),
            {{"url", stored.url()}, {"site", stored.site()}, {"variant", stored.variant()}, {"rank", stored.rank()}});
        return stored;
    });
}

void ScoutDesk::removeCatalogFeed(const Caller& caller, const std::string& id, int64_t expectedVersion, int64_t now)
{
    runWrite(m_storage, m_sink, caller.user, now, [&](Transaction& tx, WriteLog& log) {
        const auto feed = tx.scout().catalogFeed(id);
        if (!feed)
            throw ServiceError(Code::NotFound, "This catalogue feed does not exist.");
        // Each scan in work() raises the version too, so a version read before a scan is refused
        // here.
        if (feed->version() != expectedVersion)
            throw ServiceError(Code::Aborted, "This catalogue feed was changed by someone else.");
        tx.scout().deleteCatalogFeed(id);
        log.audit("catalog.remove", "catalog_feed", id, {{"url", feed->url()}, {"site", feed->site()}});
        return 0;
    });
}

// Chooses the channels and stores the run in one write, then starts the thread. The lock is held
// throughout, so cancel() cannot come between the stored run and its entry in m_jobs.
epg::ScoutRun ScoutDesk::start(const Caller& caller, const std::vector<std::string>& channelIds, bool useAgent,
                               double minHours, int64_t now)
{
    // Duplicate ids count towards this limit, as they are dropped only later.
    if (channelIds.size() > 2000)
        throw ServiceError(Code::InvalidArgument, "Scout at most 2,000 channels at a time.");
    // Written as a negated range so that NaN, for which both comparisons are false, is refused as
    // well.
    if (!(minHours >= 0 && minHours <= 48))
        throw ServiceError(Code::InvalidArgument, "The minimum hours must be a number from 0 to 48.");
    std::lock_guard lock(m_mutex);
    // Finished jobs stay in the map until the next start() or stop(); this clears them, and needs
    // the lock held.
    joinFinished();
    auto job = std::make_shared<Job>();
    job->user = caller.user;
    job->useAgent = useAgent;
    job->minHours = minHours;
    const epg::ScoutRun run = runWrite(m_storage, m_sink, caller.user, now, [&](Transaction& tx, WriteLog& log) {
        if (channelIds.empty()) {
            for (auto& channel : tx.channels())
                if (!hasApprovedSource(channel))
                    job->channels.push_back(std::move(channel));
            if (job->channels.empty())
                throw ServiceError(Code::InvalidArgument,
                                   "Every channel has an approved source. Tick the channels to scout.");
        }
        std::set<std::string> seen;
        // An unknown id throws before the run is stored, so neither a record nor a thread is left
        // behind.
        for (const auto& id : channelIds) {
            if (!seen.insert(id).second)
                continue;
            auto channel = tx.channel(id);
            if (!channel)
                throw ServiceError(Code::NotFound, "The channel \"" + id + "\" does not exist.");
            job->channels.push_back(std::move(*channel));
        }
        // The stored state decides, not m_jobs, and one match is enough. A cancelled run no longer
        // counts, even if its thread is still finishing a download.
        if (!tx.scout().runs(1, epg::SCOUT_RUN_STATE_RUNNING).empty())
            throw ServiceError(Code::FailedPrecondition,
                               "A scout run is already running. Wait for it to finish or cancel it.");
        epg::ScoutRun r;
        r.set_id(randomId("scout"));
        r.set_state(epg::SCOUT_RUN_STATE_RUNNING);
        r.set_started_by(caller.user);
        r.mutable_started_at()->set_seconds(now);
        // Counted after duplicates are dropped: ids a, b, a give 2.
        r.set_channels_total(int(job->channels.size()));
        r.set_use_agent(useAgent);
        tx.scout().putRun(r);
        log.audit("scout.start", "scout_run", r.id(),
                  {{"channels", r.channels_total()}, {"useAgent", useAgent}, {"minHours", minHours}});
        log.changed(epg::CHANGE_EVENT_KIND_CREATED, "scout_run", r.id(), 1);
        return r;
    });
    // Must be set before the thread starts, because work() reads it first.
    job->runId = run.id();
    m_jobs[run.id()] = job;
    job->thread = std::thread([this, job] { work(job); });
    return run;
}

epg::ScoutRun ScoutDesk::get(const std::string& id)
{
    epg::ScoutRun out;
    m_storage.read([&](Transaction& tx) { out = storedRun(tx, id); });
    return out;
}

std::vector<epg::ScoutRun> ScoutDesk::list(int limit)
{
    if (limit <= 0)
        limit = 20;
    std::vector<epg::ScoutRun> out;
    // A limit of zero or less has become 20 by now; one above 500 is cut to 500.
    m_storage.read([&](Transaction& tx) { out = tx.scout().runs(std::min(limit, 500)); });
    return out;
}

// Does not wait for the thread, which may still be downloading. When it next checks the flag it
// gives up without writing.
epg::ScoutRun ScoutDesk::cancel(const Caller& caller, const std::string& id, int64_t now)
{
    std::lock_guard lock(m_mutex);
    const epg::ScoutRun run = runWrite(m_storage, m_sink, caller.user, now, [&](Transaction& tx, WriteLog& log) {
        epg::ScoutRun r = storedRun(tx, id);
        if (r.state() != epg::SCOUT_RUN_STATE_RUNNING)
            throw ServiceError(Code::FailedPrecondition, "This scout run has already finished.");
        r.set_state(epg::SCOUT_RUN_STATE_CANCELLED);
        r.mutable_finished_at()->set_seconds(now);
        tx.scout().putRun(r);
        log.audit("scout.cancel", "scout_run", id, {{"channelsDone", r.channels_done()}});
        log.changed(epg::CHANGE_EVENT_KIND_UPDATED, "scout_run", id, 0);
        return r;
    });
    // Flagged only after the write succeeded: if that throws, the run simply goes on.
    if (const auto it = m_jobs.find(id); it != m_jobs.end())
        it->second->cancelled = true;
    return run;
}

// Marks each RUNNING record without asking whether a thread is behind it, so no run may be under
// way. stop() therefore calls it after its joins.
void ScoutDesk::recoverInterrupted(int64_t now)
{
    m_storage.write([&](Transaction& tx) {
        for (auto r : tx.scout().runs(100000, epg::SCOUT_RUN_STATE_RUNNING)) {
            // Failed, not cancelled: nobody asked it to stop, and its results are partial.
            r.set_state(epg::SCOUT_RUN_STATE_FAILED);
            r.set_error(kInterrupted);
            r.mutable_finished_at()->set_seconds(now);
            tx.scout().putRun(r);
        }
    });
}

// May be called again, as the destructor does after an explicit stop; the map is then empty and
// there is nothing to join.
void ScoutDesk::stop()
{
    // The jobs are moved out so that the joins happen without m_mutex. A thread waiting for that
    // mutex could otherwise never finish.
    std::map<std::string, std::shared_ptr<Job>> jobs;
    {
        std::lock_guard lock(m_mutex);
        for (auto& [id, job] : m_jobs)
            job->cancelled = true;
        jobs.swap(m_jobs);
    }
    // The threads see their flag at their next step; a download under way ends with its
    // time-out or the fetcher's stop.
    for (auto& [id, job] : jobs)
        if (job->thread.joinable())
            job->thread.join();
    // Caught here because the destructor runs this too, and an exception leaving a destructor ends
    // the process.
    try {
        recoverInterrupted(nowSeconds());
    } catch (const std::exception& e) {
        logLine(std::string("could not close the scout runs: ") + e.what());
    }
}

void ScoutDesk::joinFinished()
{
    for (auto it = m_jobs.begin(); it != m_jobs.end();) {
        if (it->second->done) {
            // Joined before the erase, which may destroy the thread object. The thread takes no
            // lock after setting `done`, so joining under m_mutex cannot deadlock.
            it->second->thread.join();
            it = m_jobs.erase(it);
        } else {
            ++it;
        }
    }
}

// Replaces the whole stored run with the worker's copy. Check and write share one lock, or a
// RUNNING copy could overwrite a CANCELLED record. The caller must not hold m_mutex, which is not
// recursive.
bool ScoutDesk::progress(const Job& job, const epg::ScoutRun& run, epg::ChangeEventKind kind)
{
    std::lock_guard lock(m_mutex);
    if (job.cancelled)
        return false;
    runWrite(m_storage, m_sink, job.user, nowSeconds(), [&](Transaction& tx, WriteLog& log) {
        tx.scout().putRun(run);
        log.changed(kind, "scout_run", run.id(), 0);
        return 0;
    });
    return true;
}

// The thread's body: first all feeds are scanned, then the channels are matched one by one against
// the results. An exception leaving it would end the process, hence the outer catch.
void ScoutDesk::work(std::shared_ptr<Job> job)
{
    // Declared outside the try so that the handler can still store the results gathered so far.
    epg::ScoutRun run;
    try {
        run = get(job->runId);
        // One time for all scans, so the hours of different feeds are measured over the same
        // window.
        const int64_t now = nowSeconds();
        std::vector<Scanned> scanned;
        for (const auto& feed : catalog()) {
            if (!feed.enabled())
                continue;
            if (job->cancelled)
                break;
            Scanned s{feed, {}};
            std::string error;
            // A failed download costs only this feed: the error goes into its record and the run
            // continues.
            try {
                s.scan = m_scan(feed.url(), now);
            } catch (const std::exception& e) {
                error = e.what();
            }
            // Taken only after the download, so cancel() and start() are not held up by a slow
            // feed.
            std::lock_guard lock(m_mutex);
            if (job->cancelled)
                break;
            m_storage.write([&](Transaction& tx) {
                // Read again, because the record may have changed or gone during the download.
                auto stored = tx.scout().catalogFeed(feed.id());
                if (!stored)
                    return;  // removed meanwhile
                stored->mutable_last_scanned()->set_seconds(now);
                // Empty after a good scan, which clears an earlier error. A failed scan leaves the
                // previous channel count in place.
                stored->set_last_error(error);
                if (error.empty())
                    stored->set_channels_in_feed(int(s.scan.channels.size()));
                stored->set_version(stored->version() + 1);
                tx.scout().putCatalogFeed(*stored);
            });
            if (error.empty())
                scanned.push_back(std::move(s));
        }

        for (const auto& channel : job->channels) {
            if (job->cancelled)
                break;
            epg::ScoutChannelResult result;
            result.set_channel_id(channel.id);
            // With 24 hours asked for, a 0.7 match covering 30 hours moves ahead of a 1.0 match
            // covering 10; within each group the order stays.
            auto candidates = candidatesFor(channel, scanned);
            // Candidates that cover the hours asked for come first; weaker ones fill the rest.
            std::stable_partition(candidates.begin(), candidates.end(),
                                  [&](const Candidate& c) { return c.channel->hours48 >= job->minHours; });
            // Keyed by feed address and channel id, so a channel listed twice in a feed takes up
            // one place.
            std::set<std::pair<std::string, std::string>> proposed;
            int weak = 0;
            std::string note;
            for (const auto& c : candidates) {
                // Stands before the limit check, and the loop goes on after the third proposal, so
                // the best hours also take in candidates that are not proposed.
                result.set_best_hours(std::max(result.best_hours(), c.channel->hours48));
                if (proposed.size() == kProposalsPerChannel
                    || !proposed.insert({c.source->feed.url(), c.channel->feedChannelId}).second)
                    continue;
                // Held for one proposal at a time and released before progress() takes it again.
                // m_propose must not call back into a desk method that locks.
                std::lock_guard lock(m_mutex);
                if (job->cancelled)
                    break;
                const epg::Proposal p =
                    m_propose(proposalOf(channel, c, run.id(), job->minHours, nowSeconds()), job->user, nowSeconds());
                result.add_proposal_ids(p.id());
                weak += c.channel->hours48 < job->minHours ? 1 : 0;
                // The first proposal made comes from the preferred candidate, so its site is the
                // one named.
                if (result.found_by().empty())
                    result.set_found_by(c.source->feed.site());
            }
            // Three proposals with one weak read "3 sources proposed, 1 of them weak." Candidates
            // without any proposal mean a cancellation came first, and progress() then drops the
            // result.
            const int made = result.proposal_ids_size();
            if (candidates.empty())
                note = "No feed in the catalogue lists a channel of this name.";
            else if (made == 0)
                note = "No source proposed.";
            else if (weak == made)
                note = (made == 1 ? "1 weak source proposed: " : std::to_string(made) + " weak sources proposed: ")
                       + "the closest feeds cover at most " + hoursText(result.best_hours()) + " hours of the next 48; "
                       + hoursText(job->minHours) + " were asked for.";
            else
                note = std::to_string(made) + (made == 1 ? " source proposed" : " sources proposed")
                       + (weak > 0 ? ", " + std::to_string(weak) + " of them weak." : ".");
            // The flag adds only this sentence; the matching is the same either way.
            if (job->useAgent)
                note += " Web search is not available on this server, so none was made.";
            result.set_note(note);
            run.set_channels_done(run.channels_done() + 1);
            // Read before the next statement moves the result away.
            run.set_proposals_created(run.proposals_created() + result.proposal_ids_size());
            *run.add_results() = std::move(result);
            if (!progress(*job, run))
                break;
        }
        // Also reached after a cancellation broke the loop; progress() then refuses the write, so
        // the record stays CANCELLED.
        run.set_state(epg::SCOUT_RUN_STATE_DONE);
        run.set_agent_tokens(0);
        run.mutable_finished_at()->set_seconds(nowSeconds());
        progress(*job, run);
    } catch (const std::exception& e) {
        // The exact cause goes to the log only; the stored run gets a general sentence.
        logLine("scout run " + job->runId + " failed: " + e.what());
        run.set_state(epg::SCOUT_RUN_STATE_FAILED);
        run.set_error("The run stopped on an error of the server. Try again; if it keeps failing, tell the "
                      "server's operator.");
        run.mutable_finished_at()->set_seconds(nowSeconds());
        try {
            progress(*job, run);
        } catch (const std::exception&) {
            // Nothing more can be done; a restart closes the run.
        }
    }
    // Set whichever way the run ended, since joinFinished() passes over a job without it.
    job->done = true;
}

}  // namespace tavrel::server
