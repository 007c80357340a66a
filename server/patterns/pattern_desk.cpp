/*
 * Stores weekly patterns and keeps the programmes they make in step with them. Creating and
 * updating first check the pattern, then, in one runWrite transaction, expand it with
 * patternEvents, store it and let replaceEvents swap the programmes from today on by comparing
 * content. The resulting Replaced feeds both the audit entry and the change announcements.
 * Deleting is the same swap with no programmes wanted, and the daily refresh repeats the swap for
 * the stored patterns as the days move on.
 */
#include "patterns/pattern_desk.h"

#include <map>
#include <tuple>

#include "guide/event_changes.h"
#include "guide/event_rules.h"
#include "guide/random_id.h"
#include "guide/run_write.h"
#include "log.h"
#include "patterns/pattern_events.h"
#include "service_error.h"
#include "storage/made_events.h"
#include "storage/pattern_table.h"

namespace epg = veltrum::epg::v1;

namespace tavrel::server {

namespace {

// The tag that replaceEvents both records and looks up. With another prefix, programmes already
// stored would no longer be found, and so no longer replaced.
std::string maker(const std::string& patternId)
{
    return "pattern:" + patternId;
}

// What a programme says, without its id and version: two equal keys are the same programme.
std::string contentOf(epg::Event e)
{
    e.clear_id();
    e.clear_version();
    std::string out;
    e.SerializeToString(&out);
    return out;
}

// Holds event ids. A programme that stays is in neither list, so describe counts and announce
// reports real changes alone.
struct Replaced {
    std::vector<std::string> removed;
    std::vector<std::string> added;
};

// Replaces the programmes the pattern made from today on by `events`; programmes that stay
// the same keep their ids, so a daily run that changes nothing announces nothing.
Replaced replaceEvents(Transaction& tx, const std::string& patternId, const std::vector<epg::Event>& events,
                       int64_t now)
{
    // A multimap, because a pattern can make two programmes with equal content, and each new one
    // uses up one stored id. With A, A, B stored and A, C wanted, one A stays, C is inserted, and
    // the other A and B are deleted.
    std::multimap<std::string, std::string> before;  // content → id
    for (const auto& id : tx.madeEvents().madeBy(maker(patternId), patternsToday(now)))
        if (const auto e = tx.event(id))
            before.emplace(contentOf(*e), id);
    Replaced r;
    for (epg::Event e : events) {
        const auto same = before.find(contentOf(e));
        if (same != before.end()) {
            before.erase(same);
            continue;
        }
        e.set_id(newEventId());
        e.set_version(1);
        tx.insertEvent(e);
        tx.madeEvents().noteMaker(e.id(), maker(patternId));
        r.added.push_back(e.id());
    }
    for (const auto& [content, id] : before) {
        tx.deleteEvent(id);
        r.removed.push_back(id);
    }
    return r;
}

void announce(WriteLog& log, const Replaced& r)
{
    announceEvents(log, epg::CHANGE_EVENT_KIND_DELETED, r.removed);
    announceEvents(log, epg::CHANGE_EVENT_KIND_CREATED, r.added);
}

nlohmann::json describe(const epg::Pattern& p, const Replaced& r)
{
    return {{"channelId", p.channel_id()},       {"label", p.label()},
            {"timezone", p.timezone()},          {"rules", p.rules_size()},
            {"exceptions", p.exceptions_size()}, {"validFrom", p.valid_from()},
            {"validTo", p.valid_to()},           {"eventsAdded", r.added.size()},
            {"eventsRemoved", r.removed.size()}};
}

void checkTexts(const epg::Pattern& p)
{
    checkLength(p.label(), 200, "A label");
    checkLength(p.timezone(), 64, "A time zone");
    if (p.rules_size() > 100 || p.exceptions_size() > 1000)
        throw ServiceError(Code::InvalidArgument, "A pattern can have at most 100 rules and 1,000 exceptions.");
}

// Called inside the write's transaction, so the version checked afterwards is that of the row the
// write is about to change.
epg::Pattern stored(Transaction& tx, const std::string& id)
{
    if (id.empty())
        throw ServiceError(Code::InvalidArgument, "Say which pattern to change.");
    auto p = tx.patterns().pattern(id);
    if (!p)
        throw ServiceError(Code::NotFound, "This pattern does not exist.");
    return *p;
}

// Refuses a write based on an outdated copy: a caller who read version 3 is turned away once
// version 4 is stored.
void checkVersion(const epg::Pattern& p, int64_t expected)
{
    if (p.version() != expected)
        throw ServiceError(Code::Aborted, "This pattern was changed by someone else.");
}

}  // namespace

std::vector<epg::Pattern> PatternDesk::list(const std::string& channelId)
{
    std::vector<epg::Pattern> out;
    m_storage.read([&](Transaction& tx) { out = tx.patterns().patterns(channelId); });
    return out;
}

epg::Pattern PatternDesk::create(const Caller& caller, epg::Pattern pattern, int64_t now)
{
    checkTexts(pattern);
    checkPattern(pattern);
    return runWrite(m_storage, m_sink, caller.user, now, [&](Transaction& tx, WriteLog& log) {
        if (!tx.channel(pattern.channel_id()))
            throw ServiceError(Code::NotFound, "This channel does not exist.");
        // Whatever id and version the caller sent are overwritten here.
        pattern.set_id(randomId("pattern"));
        pattern.set_version(1);
        // Expanded before the first write, so a programme that checkEvent rejects ends the call
        // with nothing written yet.
        const auto events = patternEvents(pattern, now);
        tx.patterns().putPattern(pattern);
        const Replaced r = replaceEvents(tx, pattern.id(), events, now);
        log.audit("pattern.create", "pattern", pattern.id(), describe(pattern, r));
        log.changed(epg::CHANGE_EVENT_KIND_CREATED, "pattern", pattern.id(), pattern.version());
        announce(log, r);
        return pattern;
    });
}

epg::Pattern PatternDesk::update(const Caller& caller, const epg::Pattern& edit, int64_t expectedVersion, int64_t now)
{
    if (edit.id().empty())
        throw ServiceError(Code::InvalidArgument, "Say which pattern to change.");
    checkTexts(edit);
    checkPattern(edit);
    return runWrite(m_storage, m_sink, caller.user, now, [&](Transaction& tx, WriteLog& log) {
        const epg::Pattern before = stored(tx, edit.id());
        epg::Pattern pattern = edit;
        // An edit may leave the channel out, which keeps the stored one; naming a different one is
        // refused.
        if (pattern.channel_id().empty())
            pattern.set_channel_id(before.channel_id());
        else if (pattern.channel_id() != before.channel_id())
            throw ServiceError(Code::InvalidArgument, "A pattern cannot move to another channel.");
        checkVersion(before, expectedVersion);
        // Counts from the stored version, not from the one inside the edit: 4 becomes 5 whatever
        // the edit carries.
        pattern.set_version(before.version() + 1);
        const auto events = patternEvents(pattern, now);
        tx.patterns().putPattern(pattern);
        const Replaced r = replaceEvents(tx, pattern.id(), events, now);
        log.audit("pattern.update", "pattern", pattern.id(), describe(pattern, r));
        log.changed(epg::CHANGE_EVENT_KIND_UPDATED, "pattern", pattern.id(), pattern.version());
        announce(log, r);
        return pattern;
    });
}

void PatternDesk::remove(const Caller& caller, const std::string& id, int64_t expectedVersion, int64_t now)
{
    runWrite(m_storage, m_sink, caller.user, now, [&](Transaction& tx, WriteLog& log) {
        const epg::Pattern pattern = stored(tx, id);
        checkVersion(pattern, expectedVersion);
        // Programmes of days gone by stay in the guide's history.
        const Replaced r = replaceEvents(tx, id, {}, now);
        // The swap above wanted no programmes, so everything it found from today on matched
        // nothing and was deleted.
        tx.patterns().deletePattern(id);
        log.audit("pattern.delete", "pattern", id, describe(pattern, r));
        // No row is left to carry a version, so the deletion is announced as one past the last
        // stored.
        log.changed(epg::CHANGE_EVENT_KIND_DELETED, "pattern", id, pattern.version() + 1);
        announce(log, r);
        return 0;
    });
}

// Each pattern gets a write of its own, so one that fails is logged and the others still get their
// turn.
void PatternDesk::refreshAll(int64_t now)
{
    for (const auto& listed : list("")) {
        try {
            // Not audited: nobody changed the pattern, the days moved on.
            runWrite(m_storage, m_sink, "server", now, [&](Transaction& tx, WriteLog& log) {
                // Read again, since the list came from an earlier transaction and the pattern may
                // have been edited or deleted in between.
                const auto pattern = tx.patterns().pattern(listed.id());
                if (!pattern)
                    return 0;  // deleted meanwhile
                // The pattern itself is not stored again, so its version stays and an
                // expectedVersion held by an open editor still matches.
                announce(log, replaceEvents(tx, pattern->id(), patternEvents(*pattern, now), now));
                return 0;
            });
        } catch (const std::exception& e) {
            logLine("could not refresh the programmes of pattern " + listed.id() + ": " + e.what());
        }
    }
}

}  // namespace tavrel::server
