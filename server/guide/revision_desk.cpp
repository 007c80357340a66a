/*
 * Turns an incoming feed into a stored revision and carries an accepted one into the feed layer. A
 * proposal is diffed against the stored feed programmes, checked and saved as pending; accepting
 * it, by a person or at once on a channel in auto mode, marks it accepted and lays its diff onto
 * the events. Each write runs inside one transaction with its audit entries, and the change events
 * noted along the way go out only after the commit. A person's decision needs a revision that is
 * still pending and at the version that person names.
 */
#include "guide/revision_desk.h"

#include <algorithm>

#include "guide/feed_diff.h"
#include "guide/intervals.h"
#include "guide/revision_checks.h"
#include "guide/run_write.h"
#include "guide/schedule_book.h"
#include "guide/timestamps.h"
#include "guide/write_log.h"
#include "service_error.h"
#include "storage/storage.h"
#include "veltrum/epg/v1/channels.pb.h"

namespace epg = veltrum::epg::v1;

namespace tavrel::server {

namespace {

// In seconds: 14 days, or 1,209,600. This is the least stretch after now that a proposal is
// compared over; a feed that reaches further extends it.
constexpr int64_t kFeedHorizon = 14 * 24 * 3600;
constexpr int kDefaultLimit = 500;
// A larger request is cut to this instead of being refused. The lookup of older pending revisions
// in propose uses it as its bound too.
constexpr int kMaxLimit = 5000;

// Lays an accepted revision onto the feed layer. Hand edits over anything it changes are
// removed, or, when locked, flagged as a conflict for a person to resolve.
nlohmann::json apply(Transaction& tx, WriteLog& log, const epg::Revision& r, const epg::RevisionDiff& d)
{
    // The times this revision changes, old and new, in unix seconds. They are gathered while the
    // rows are written and used afterwards to find the hand edits affected.
    std::vector<Interval> touched;
    auto note = [&](const epg::Event& e) { touched.push_back({e.start().seconds(), e.end().seconds()}); };

    // Works on a copy and overwrites whatever the diff says about channel, layer, origin, lock and
    // conflict. Id and version are left alone, so the caller must set both before storing.
    auto asFeed = [&](epg::Event e) {
        e.set_channel_id(r.channel_id());
        e.set_layer(epg::LAYER_FEED);
        e.set_origin(r.origin());
        e.set_locked(false);
        e.set_conflict(false);
        return e;
    };
    // Starts a new row under its own id at version 1, so an id carried in the diff is not reused.
    auto insert = [&](epg::Event e) {
        e.set_id(newEventId());
        e.set_version(1);
        tx.insertEvent(e);
        log.changed(epg::CHANGE_EVENT_KIND_CREATED, "event", e.id(), e.version());
    };

    for (const auto& added : d.added()) {
        insert(asFeed(added));
        note(added);
    }
    // When the old row is still in the feed layer it keeps its id and moves up one version, say
    // from 3 to 4, so the programme stays the same event to anyone following it.
    for (const auto& change : d.changed()) {
        epg::Event after = asFeed(change.after());
        // The diff dates from the proposal, so the row it names may have gone by the time someone
        // accepts. The new state is then inserted as a fresh event instead of being lost.
        const auto existing = tx.event(change.before().id());
        if (existing && existing->layer() == epg::LAYER_FEED) {
            after.set_id(existing->id());
            after.set_version(existing->version() + 1);
            tx.updateEvent(after);
            log.changed(epg::CHANGE_EVENT_KIND_UPDATED, "event", after.id(), after.version());
        } else {
            insert(after);
        }
        // Both times count. A programme moved from 18:00-19:00 to 20:00-21:00 touches both slots,
        // so a hand edit over either one is looked at.
        note(change.before());
        note(change.after());
    }
    // A row that is already gone is skipped without an error, but its time still counts as
    // touched.
    for (const auto& removed : d.removed()) {
        if (const auto existing = tx.event(removed.id()); existing && existing->layer() == epg::LAYER_FEED) {
            tx.deleteEvent(existing->id());
            // The row is gone, so the announced version is the one after its last stored number,
            // which keeps versions rising for whoever follows this id.
            log.changed(epg::CHANGE_EVENT_KIND_DELETED, "event", existing->id(), existing->version() + 1);
        }
        note(removed);
    }

    int handEditsRemoved = 0;
    int conflicts = 0;
    // The read below takes the front start and the back end as the outer bounds, so it depends on
    // the united intervals being in time order. With nothing touched there are no bounds and the
    // step is skipped.
    const auto merged = unite(touched);
    if (!merged.empty()) {
        // One read spans everything touched, so it can also return hand edits in the gaps. With
        // 10:00-11:00 and 20:00-21:00 touched, an edit at 14:00-15:00 may be read but meets
        // neither interval and stays.
        const auto overrides = tx.events(r.channel_id(), merged.front().start, merged.back().end, epg::LAYER_OVERRIDE);
        for (epg::Event e : overrides) {
            const int64_t s = e.start().seconds();
            const int64_t en = e.end().seconds();
            // Ends are exclusive: touched seconds 100 to 200 do not hit an edit from 200 to 300,
            // because 200 < 200 is false.
            const bool hit =
                std::any_of(merged.begin(), merged.end(), [&](const Interval& i) { return i.start < en && s < i.end; });
            if (!hit)
                continue;
            if (!e.locked()) {
                tx.deleteEvent(e.id());
                log.audit("event.delete", "event", e.id(),
                          {{"reason", "The feed changed under this hand edit."}, {"event", describeEvent(e)}});
                log.changed(epg::CHANGE_EVENT_KIND_DELETED, "event", e.id(), e.version() + 1);
                ++handEditsRemoved;
            } else if (!e.conflict()) {
                // Reached only while the flag is still clear. A locked edit already in conflict
                // keeps its version, gets no second audit entry and is not counted again.
                e.set_conflict(true);
                e.set_version(e.version() + 1);
                tx.updateEvent(e);
                log.audit("event.conflict", "event", e.id(),
                          {{"reason", "The feed changed under this locked hand edit."}, {"event", describeEvent(e)}});
                log.changed(epg::CHANGE_EVENT_KIND_UPDATED, "event", e.id(), e.version());
                ++conflicts;
            }
        }
    }

    // Publication belongs to the schedule, not to the channel's own settings, so it does
    // not move the channel's version.
    if (auto c = tx.channel(r.channel_id())) {
        c->lastPublishedAt = log.now();
        tx.putChannel(*c);
    }
    // The first three numbers are the sizes of the diff, not of the rows written: a removal whose
    // row had already gone is still counted. The result becomes the detail of the accept audit
    // entry.
    return {{"added", d.added_size()},
            {"changed", d.changed_size()},
            {"removed", d.removed_size()},
            {"handEditsRemoved", handEditsRemoved},
            {"conflicts", conflicts}};
}

// Loads a revision for a decision inside the caller's transaction, so the checks and the later
// update belong to the same write. Status is tested before version, so a decided or superseded
// revision is reported as such even to a caller with an old version number.
RevisionRecord pendingRevision(Transaction& tx, int64_t id, int64_t expectedVersion)
{
    auto record = tx.revision(id);
    if (!record)
        throw ServiceError(Code::NotFound, "This revision does not exist.");
    if (record->revision.status() != epg::REVISION_STATUS_PENDING)
        throw ServiceError(Code::FailedPrecondition, "This revision was already decided.");
    if (record->revision.version() != expectedVersion)
        throw ServiceError(Code::Aborted, "This revision was changed by someone else.");
    return *record;
}

// Changes only the message in memory; the caller must still store it with updateRevision.
void decide(epg::Revision& r, epg::RevisionStatus status, const std::string& user, int64_t now)
{
    r.set_status(status);
    setTime(r.mutable_decided_at(), now);
    r.set_decided_by(user);
    r.set_version(r.version() + 1);
}

}  // namespace

epg::Revision RevisionDesk::propose(const std::string& channelId, const std::string& sourceId,
                                    const std::string& origin, std::vector<epg::Event> events, const std::string& user,
                                    int64_t now)
{
    return runWrite(m_storage, m_sink, user, now, [&](Transaction& tx, WriteLog& log) {
        const auto channel = tx.channel(channelId);
        if (!channel)
            throw ServiceError(Code::NotFound, "This channel does not exist.");
        if (channel->mode == epg::CHANNEL_MODE_MANUAL)
            throw ServiceError(Code::FailedPrecondition, "This channel takes no feed.");

        // The feed covers the stretch from its first programme (or now) to the horizon;
        // feed programmes before that are history and stay.
        int64_t from = now;
        // An empty feed leaves the stretch at now to now plus 14 days.
        int64_t to = now + kFeedHorizon;
        for (const auto& e : events) {
            from = std::min(from, int64_t(e.start().seconds()));
            // The extra second puts a programme that starts at the very edge before the end. With
            // now at 0, a last start of 1,300,000 moves the end from 1,209,600 to 1,300,001.
            to = std::max(to, int64_t(e.start().seconds()) + 1);
        }
        for (auto& e : events) {
            e.set_channel_id(channelId);
            e.set_layer(epg::LAYER_FEED);
        }
        // A programme that began before the stretch is left out even if it is still running, so
        // the diff does not see it as missing from the feed.
        std::vector<epg::Event> current;
        for (auto& e : tx.events(channelId, from, to, epg::LAYER_FEED))
            if (e.start().seconds() >= from)
                current.push_back(std::move(e));

        FeedDiff fd = diffFeed(current, events, now);
        epg::Revision r;
        // The default revision has id 0. Nothing was stored or logged, so runWrite publishes
        // nothing either.
        if (fd.diff.added().empty() && fd.diff.changed().empty() && fd.diff.removed().empty())
            return r;  // id 0: nothing changed
        // A pending revision leaves the feed layer as it was, so every fetch of a feed that
        // has not changed since would repeat it: the newest pending revision already says it.
        const auto pending = tx.revisions({channelId, epg::REVISION_STATUS_PENDING, 1});
        // The filter asks for one row, which relies on storage listing the newest first. That row
        // comes without its diff, so the full record is read to compare the changes.
        if (!pending.empty())
            if (const auto newest = tx.revision(pending.front().id()); newest && sameChanges(newest->diff, fd.diff))
                return r;

        r.set_channel_id(channelId);
        r.set_source_id(sourceId);
        r.set_origin(origin);
        r.set_status(epg::REVISION_STATUS_PENDING);
        setTime(r.mutable_created_at(), now);
        // Both lists are moved into the input and must not be used after this line; the event
        // count further down is therefore taken from the input.
        CheckInput input{std::move(events), std::move(current), channel->name, fd.changedFraction24h, now};
        bool passed = true;
        // The loop does not stop at the first failure, so the revision keeps every result. The
        // flag is read before the check is moved away.
        for (auto& check : runChecks(input)) {
            passed &= check.passed();
            *r.add_checks() = std::move(check);
        }
        r.set_checks_passed(passed);
        r.set_event_count(int(input.proposed.size()));
        r.set_added(fd.diff.added_size());
        r.set_changed(fd.diff.changed_size());
        r.set_removed(fd.diff.removed_size());
        r.set_changed_fraction24h(fd.changedFraction24h);
        r.set_version(1);

        // A newer pending revision supersedes the older pending ones of the channel.
        RevisionFilter pendingOnly{channelId, epg::REVISION_STATUS_PENDING, kMaxLimit};
        // Runs before the new revision is inserted, so that one cannot turn up in the list and
        // supersede itself.
        for (auto old : tx.revisions(pendingOnly)) {
            old.set_status(epg::REVISION_STATUS_SUPERSEDED);
            old.set_version(old.version() + 1);
            tx.updateRevision(old);
            log.changed(epg::CHANGE_EVENT_KIND_UPDATED, "revision", std::to_string(old.id()), old.version());
        }

        // Storage assigns the id here, and the audit entry and the change events below need it.
        // The revision goes in as pending even when it is accepted a moment later.
        r.set_id(tx.insertRevision({r, fd.diff}));
        const std::string id = std::to_string(r.id());
        log.audit("revision.create", "revision", id,
                  {{"channelId", channelId},
                   {"added", r.added()},
                   {"changed", r.changed()},
                   {"removed", r.removed()},
                   {"checksPassed", passed}});
        log.changed(epg::CHANGE_EVENT_KIND_CREATED, "revision", id, r.version());

        // Takes the same steps as accept, within the same transaction. Followers see the revision
        // created at version 1 and then updated at version 2. In another mode, or with a failed
        // check, it stays pending for a person.
        if (channel->mode == epg::CHANNEL_MODE_AUTO && passed) {
            decide(r, epg::REVISION_STATUS_ACCEPTED, user, now);
            nlohmann::json detail = apply(tx, log, r, fd.diff);
            tx.updateRevision(r);
            detail["auto"] = true;
            log.audit("revision.accept", "revision", id, detail);
            log.changed(epg::CHANGE_EVENT_KIND_UPDATED, "revision", id, r.version());
        }
        return r;
    });
}

std::vector<epg::Revision> RevisionDesk::list(const std::string& channelId, int status, int limit)
{
    // The status arrives as a plain number, so a value outside the enum is refused before it
    // reaches the filter.
    if (!epg::RevisionStatus_IsValid(status))
        throw ServiceError(Code::InvalidArgument, "Unknown revision status.");
    if (limit < 0)
        throw ServiceError(Code::InvalidArgument, "The limit cannot be negative.");
    // A limit of 0 gives 500, 120 stays 120, and 9000 becomes 5000.
    RevisionFilter f{channelId, status, limit == 0 ? kDefaultLimit : std::min(limit, kMaxLimit)};
    // The empty request is how the console asks for its review queue.
    if (channelId.empty() && status == 0 && limit == 0)
        f.status = epg::REVISION_STATUS_PENDING;
    std::vector<epg::Revision> out;
    m_storage.read([&](Transaction& tx) { out = tx.revisions(f); });
    return out;
}

epg::RevisionDiff RevisionDesk::diff(int64_t id)
{
    // Filled inside the read and tested after it, so the error is raised once the read has ended.
    std::optional<RevisionRecord> record;
    m_storage.read([&](Transaction& tx) { record = tx.revision(id); });
    if (!record)
        throw ServiceError(Code::NotFound, "This revision does not exist.");
    // The record keeps the diff and the revision apart; the answer nests the revision inside its
    // diff.
    epg::RevisionDiff d = std::move(record->diff);
    *d.mutable_revision() = std::move(record->revision);
    return d;
}

// The outcome of the checks is not consulted, so a person can accept a revision that failed them.
// If laying the diff onto the events throws, the decision is not stored either, since both share
// one transaction.
epg::Revision RevisionDesk::accept(const Caller& caller, int64_t id, int64_t expectedVersion, int64_t now)
{
    return runWrite(m_storage, m_sink, caller.user, now, [&](Transaction& tx, WriteLog& log) {
        RevisionRecord record = pendingRevision(tx, id, expectedVersion);
        epg::Revision& r = record.revision;
        decide(r, epg::REVISION_STATUS_ACCEPTED, caller.user, now);
        const nlohmann::json detail = apply(tx, log, r, record.diff);
        tx.updateRevision(r);
        log.audit("revision.accept", "revision", std::to_string(id), detail);
        log.changed(epg::CHANGE_EVENT_KIND_UPDATED, "revision", std::to_string(id), r.version());
        return r;
    });
}

// Leaves the programmes as they are and records only the decision. An empty reason is accepted,
// and one that is too long is refused before a transaction is opened.
epg::Revision RevisionDesk::reject(const Caller& caller, int64_t id, int64_t expectedVersion, const std::string& reason,
                                   int64_t now)
{
    if (reason.size() > 4000)
        throw ServiceError(Code::InvalidArgument, "A reason can have at most 4000 characters.");
    return runWrite(m_storage, m_sink, caller.user, now, [&](Transaction& tx, WriteLog& log) {
        RevisionRecord record = pendingRevision(tx, id, expectedVersion);
        epg::Revision& r = record.revision;
        decide(r, epg::REVISION_STATUS_REJECTED, caller.user, now);
        r.set_reason(reason);
        tx.updateRevision(r);
        log.audit("revision.reject", "revision", std::to_string(id), {{"reason", reason}});
        log.changed(epg::CHANGE_EVENT_KIND_UPDATED, "revision", std::to_string(id), r.version());
        return r;
    });
}

}  // namespace tavrel::server
