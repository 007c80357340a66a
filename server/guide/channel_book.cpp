/*
 * Builds the health report of channels and switches a channel's mode. Both paths end in health(),
 * which combines the stored channel record with coverage figures and the counts of pending
 * revisions and conflicts. The list gathers these for all channels in one read transaction, while
 * a mode change goes through runWrite, which supplies the transaction and the log for the audit
 * entry and the change notice.
 */
#include "guide/channel_book.h"

#include <map>

#include "guide/coverage.h"
#include "guide/run_write.h"
#include "guide/timestamps.h"
#include "service_error.h"

namespace epg = veltrum::epg::v1;

namespace tavrel::server {

namespace {

// Twice the 7 days that the longest fixed figure needs, so that the unbroken stretch from now can
// be followed past a week.
constexpr int64_t kHorizon = 14 * 24 * 3600;

epg::ChannelHealth health(const ChannelRecord& c, const std::vector<Interval>& spans, int pending, int conflicts,
                          int64_t now)
{
    epg::ChannelHealth h;
    h.set_id(c.id);
    h.set_name(c.name);
    h.set_mode(epg::ChannelMode(c.mode));
    h.set_source_state(epg::SourceState(c.sourceState));
    h.set_primary_source_id(c.primarySourceId);
    const Coverage cov = coverage(spans, now);
    h.set_hours_covered_now(cov.hoursNow);
    h.set_hours_covered24h(cov.hours24h);
    h.set_hours_covered7d(cov.hours7d);
    // A stored time of 0 leaves the field unset, so a client sees no time at all instead of 1970.
    // The other two times below work the same way.
    if (c.lastFetchAt)
        setTime(h.mutable_last_fetch_at(), c.lastFetchAt);
    if (c.lastSuccessAt)
        setTime(h.mutable_last_success_at(), c.lastSuccessAt);
    h.set_last_error(c.lastError);
    h.set_consecutive_failures(c.consecutiveFailures);
    h.set_pending_revisions(pending);
    h.set_conflicts(conflicts);
    if (c.lastPublishedAt)
        setTime(h.mutable_last_published_at(), c.lastPublishedAt);
    h.set_job_state(c.jobState);
    h.set_version(c.version);
    return h;
}

// The single-channel counterpart of list(). It takes the open transaction, so setMode can call it
// before its write ends.
epg::ChannelHealth healthOf(Transaction& tx, const ChannelRecord& c, int64_t now)
{
    std::vector<Interval> spans;
    for (const auto& e : tx.events(c.id, now, now + kHorizon))
        spans.push_back({e.start().seconds(), e.end().seconds()});
    const auto pending = tx.pendingRevisionCounts();
    const auto conflicts = tx.conflictCounts();
    // The maps are keyed by channel id, and a channel missing from one counts as 0.
    auto count = [&](const std::map<std::string, int>& m) {
        auto it = m.find(c.id);
        return it == m.end() ? 0 : it->second;
    };
    return health(c, spans, count(pending), count(conflicts), now);
}

}  // namespace

std::vector<epg::ChannelHealth> ChannelBook::list(int64_t now)
{
    std::vector<epg::ChannelHealth> out;
    m_storage.read([&](Transaction& tx) {
        const auto channels = tx.channels();
        const auto pending = tx.pendingRevisionCounts();
        const auto conflicts = tx.conflictCounts();
        std::map<std::string, std::vector<Interval>> spans;
        // One query brings the spans of all channels, grouped here by id, instead of one query per
        // channel.
        for (const Span& s : tx.spans(now, now + kHorizon))
            spans[s.channelId].push_back({s.start, s.end});
        for (const auto& c : channels) {
            auto p = pending.find(c.id);
            auto k = conflicts.find(c.id);
            // The lookup in spans adds an empty list for a channel without programmes, which then
            // reports 0 hours.
            out.push_back(
                health(c, spans[c.id], p == pending.end() ? 0 : p->second, k == conflicts.end() ? 0 : k->second, now));
        }
    });
    return out;
}

epg::ChannelHealth ChannelBook::setMode(const Caller& caller, const std::string& id, int mode, int64_t expectedVersion,
                                        int64_t now)
{
    // A range test, so it relies on the modes having consecutive numbers from review to manual.
    if (mode < epg::CHANNEL_MODE_REVIEW || mode > epg::CHANNEL_MODE_MANUAL)
        throw ServiceError(Code::InvalidArgument, "Choose review, auto or manual as the channel's mode.");
    return runWrite(m_storage, m_sink, caller.user, now, [&](Transaction& tx, WriteLog& log) {
        auto c = tx.channel(id);
        if (!c)
            throw ServiceError(Code::NotFound, "This channel does not exist.");
        // Compared in the same transaction that writes. If two callers both saw version 4, the
        // first stores 5 and the second, still expecting 4, is turned away instead of overwriting
        // the new mode.
        if (c->version != expectedVersion)
            throw ServiceError(Code::Aborted, "This channel was changed by someone else.");
        const int before = c->mode;
        c->mode = mode;
        c->version += 1;
        tx.putChannel(*c);
        // Setting the mode a channel already has is also recorded and raises the version.
        log.audit("channel.mode", "channel", id,
                  {{"mode", {{"before", epg::ChannelMode_Name(before)}, {"after", epg::ChannelMode_Name(mode)}}}});
        log.changed(epg::CHANGE_EVENT_KIND_UPDATED, "channel", id, c->version);
        return healthOf(tx, *c, now);
    });
}

}  // namespace tavrel::server
