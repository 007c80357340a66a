/*
 * Reads a channel's schedule as viewers see it and stores the hand edits that people lay over the
 * feed. Reading loads rows from a little beyond the window and lets the layer resolver choose what
 * shows and where the gaps are. Changing an existing edit follows one path inside a single
 * transaction: load it, compare its version, change it, then log an audit entry and a change
 * event. Feed programmes cannot be changed here; a new hand edit is made over them instead.
 */
#include "guide/schedule_book.h"

#include "guide/event_rules.h"
#include "guide/revision_checks.h"
#include "guide/run_write.h"
#include "guide/timestamps.h"
#include "service_error.h"

namespace epg = veltrum::epg::v1;

namespace tavrel::server {

namespace {

constexpr int64_t kDay = 24 * 3600;
// In seconds: 2,678,400. A window of exactly 31 days is still allowed.
constexpr int64_t kMaxWindow = 31 * kDay;

// Loads a hand edit for change, refusing feed rows so that update, remove and setLock touch the
// override layer only. The last argument is the error text, which lets each caller say what it
// refused.
epg::Event stored(Transaction& tx, const std::string& id, const char* onlyHandEdits)
{
    if (id.empty())
        throw ServiceError(Code::InvalidArgument, "Say which programme to change.");
    auto e = tx.event(id);
    if (!e)
        throw ServiceError(Code::NotFound, "This programme no longer exists.");
    if (e->layer() != epg::LAYER_OVERRIDE)
        throw ServiceError(Code::FailedPrecondition, onlyHandEdits);
    return *e;
}

// Guards against overwriting someone else's work: the caller passes the version it last read. If
// it read 4 and the row is now at 5, the write is aborted.
void checkVersion(const epg::Event& e, int64_t expected)
{
    if (e.version() != expected)
        throw ServiceError(Code::Aborted, "This programme was changed by someone else.");
}

void requireChannel(Transaction& tx, const std::string& id)
{
    if (!tx.channel(id))
        throw ServiceError(Code::NotFound, "This channel does not exist.");
}

}  // namespace

nlohmann::json describeEvent(const epg::Event& e)
{
    // Starts as an empty object, so a programme without titles gives {} in the audit detail and
    // not null.
    nlohmann::json title = nlohmann::json::object();
    for (const auto& [lang, text] : e.title())
        title[lang] = text;
    return {{"channelId", e.channel_id()},
            {"start", manilaText(e.start().seconds())},
            {"end", manilaText(e.end().seconds())},
            {"title", title},
            {"locked", e.locked()},
            {"layer", epg::Layer_Name(e.layer())}};
}

ResolvedSchedule ScheduleBook::get(const std::string& channelId, int64_t from, int64_t to)
{
    if (channelId.empty())
        throw ServiceError(Code::InvalidArgument, "Choose a channel.");
    // In range, the window's length cannot overflow.
    if (!inTimestampRange(from) || !inTimestampRange(to))
        throw ServiceError(Code::InvalidArgument, "A time in the request is out of range.");
    if (to <= from)
        throw ServiceError(Code::InvalidArgument, "The end of the window must be after its start.");
    if (to - from > kMaxWindow)
        throw ServiceError(Code::InvalidArgument, "Ask for at most 31 days at a time.");
    std::vector<EventRow> rows;
    m_storage.read([&](Transaction& tx) {
        requireChannel(tx, channelId);
        // Twelve hours either side (the longest programme a person can make) lets coverage
        // be judged on whole programmes at the edges.
        rows = tx.eventRows(channelId, from - kMaxProgrammeSeconds, to + kMaxProgrammeSeconds);
    });
    // The rows reach past the window, but the resolver is given the window as asked.
    Resolution resolution = resolveLayers(rows, from, to);
    ResolvedSchedule out;
    out.events.reserve(resolution.shown.size());
    // The resolver answers with positions in the rows, in drawing order. The data is moved out, so
    // this relies on each position being listed once.
    for (size_t i : resolution.shown)
        out.events.push_back(std::move(rows[i].data));
    out.gaps = std::move(resolution.gaps);
    return out;
}

epg::Event ScheduleBook::create(const Caller& caller, epg::Event event, bool locked, int64_t now)
{
    // Runs before the transaction, so an invalid programme is turned away without opening a write.
    checkEvent(event);
    return runWrite(m_storage, m_sink, caller.user, now, [&](Transaction& tx, WriteLog& log) {
        requireChannel(tx, event.channel_id());
        // From here the server's own values replace whatever the request held for id, layer,
        // origin, lock, conflict and version.
        event.set_id(newEventId());
        event.set_layer(epg::LAYER_OVERRIDE);
        event.set_origin(caller.user);
        event.set_locked(locked);
        event.set_conflict(false);
        event.set_version(1);
        // Times are kept to whole seconds, the unit in which intervals are compared when a feed
        // revision meets this edit.
        event.mutable_start()->set_nanos(0);
        event.mutable_end()->set_nanos(0);
        tx.insertEvent(event);
        log.audit("event.create", "event", event.id(), describeEvent(event));
        log.changed(epg::CHANGE_EVENT_KIND_CREATED, "event", event.id(), event.version());
        return event;
    });
}

epg::Event ScheduleBook::update(const Caller& caller, const epg::Event& edit, int64_t expectedVersion,
                                bool acknowledgeConflict, int64_t now)
{
    if (edit.id().empty())
        throw ServiceError(Code::InvalidArgument, "Say which programme to change.");
    return runWrite(m_storage, m_sink, caller.user, now, [&](Transaction& tx, WriteLog& log) {
        epg::Event e = stored(tx, edit.id(), "Only hand edits can be edited; save a new hand edit over it.");
        // An edit may leave its channel out. The copy is completed from the stored event, so the
        // rules are checked on a whole programme while the caller's message stays as it was.
        epg::Event checked = edit;
        if (checked.channel_id().empty())
            checked.set_channel_id(e.channel_id());
        else if (checked.channel_id() != e.channel_id())
            throw ServiceError(Code::InvalidArgument, "A programme cannot move to another channel.");
        checkEvent(checked);
        checkVersion(e, expectedVersion);
        // Must be taken before the fields below are overwritten, or the audit entry would show the
        // new state twice. The fields are then copied one by one, so id, channel, layer, origin
        // and lock keep their stored values whatever the edit says.
        const nlohmann::json before = describeEvent(e);
        *e.mutable_start() = checked.start();
        *e.mutable_end() = checked.end();
        e.mutable_start()->set_nanos(0);
        e.mutable_end()->set_nanos(0);
        *e.mutable_title() = checked.title();
        *e.mutable_synopsis() = checked.synopsis();
        e.set_genre(checked.genre());
        e.set_min_age(checked.min_age());
        e.set_rating(checked.rating());
        e.set_series(checked.series());
        e.set_season(checked.season());
        e.set_episode(checked.episode());
        e.set_live(checked.live());
        e.set_crid(checked.crid());
        // Worked out before the flag is cleared, so the audit entry says true only when there was
        // a conflict to acknowledge.
        const bool acknowledged = acknowledgeConflict && e.conflict();
        if (acknowledgeConflict)
            e.set_conflict(false);
        e.set_version(e.version() + 1);
        tx.updateEvent(e);
        log.audit("event.update", "event", e.id(),
                  {{"before", before}, {"after", describeEvent(e)}, {"acknowledgedConflict", acknowledged}});
        log.changed(epg::CHANGE_EVENT_KIND_UPDATED, "event", e.id(), e.version());
        return e;
    });
}

void ScheduleBook::remove(const Caller& caller, const std::string& id, int64_t expectedVersion, int64_t now)
{
    runWrite(m_storage, m_sink, caller.user, now, [&](Transaction& tx, WriteLog& log) {
        const epg::Event e = stored(tx, id, "Only hand edits can be deleted.");
        checkVersion(e, expectedVersion);
        tx.deleteEvent(id);
        log.audit("event.delete", "event", id, describeEvent(e));
        log.changed(epg::CHANGE_EVENT_KIND_DELETED, "event", id, e.version() + 1);
        // runWrite hands back the result of its work, so the work must return a value even though
        // remove has none to give.
        return 0;
    });
}

epg::Event ScheduleBook::setLock(const Caller& caller, const std::string& id, bool locked, int64_t expectedVersion,
                                 int64_t now)
{
    return runWrite(m_storage, m_sink, caller.user, now, [&](Transaction& tx, WriteLog& log) {
        epg::Event e = stored(tx, id, "Only hand edits can be locked or unlocked.");
        checkVersion(e, expectedVersion);
        // A locked edit survives an accepted feed change and is flagged as a conflict, where an
        // unlocked one is deleted. Unlocking leaves an existing conflict flag as it is. The
        // version moves up even if the lock already had this value.
        e.set_locked(locked);
        e.set_version(e.version() + 1);
        tx.updateEvent(e);
        log.audit(locked ? "event.lock" : "event.unlock", "event", id, describeEvent(e));
        log.changed(epg::CHANGE_EVENT_KIND_UPDATED, "event", id, e.version());
        return e;
    });
}

}  // namespace tavrel::server
