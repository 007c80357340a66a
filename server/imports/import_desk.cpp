/*
 * Checks a CSV file against the stored guide, stores it as a batch of events, and takes such a
 * batch out again. Preview and commit both go through examine, which parses the file, marks lines
 * with unknown channels and then looks for overlaps, so both judge a line by the same rules.
 * Commit accepts only bytes whose digest matches the given one, and examines them again inside its
 * own transaction. Each stored event is noted under a maker name built from the batch id, and
 * revert finds the events to delete by that same name.
 */
#include "imports/import_desk.h"

#include <openssl/evp.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <limits>
#include <map>
#include <set>

#include "guide/event_changes.h"
#include "guide/event_rules.h"
#include "guide/random_id.h"
#include "guide/run_write.h"
#include "imports/import_file.h"
#include "service_error.h"
#include "storage/batch_table.h"
#include "storage/made_events.h"

namespace epg = veltrum::epg::v1;

namespace tavrel::server {

namespace {

constexpr int64_t kManila = 8 * 3600;
constexpr size_t kOverlapsNamed = 3;

// The key that ties events to their batch. Commit notes it and revert searches by it, so a change
// of its form would leave batches already stored without their events.
std::string maker(const std::string& batchId)
{
    return "batch:" + batchId;
}

// Prefers the English title and falls back to the first one in the map, whose order is not fixed.
// An event without titles gives an empty string.
std::string titleOf(const epg::Event& e)
{
    const auto en = e.title().find("en");
    if (en != e.title().end())
        return en->second;
    return e.title().empty() ? std::string() : e.title().begin()->second;
}

std::string clock(int64_t unixSeconds)
{
    // The second modulo keeps times before 1970 positive: -28801 + 28800 = -1, which becomes 86399
    // seconds, or 1439 minutes, shown as 23:59.
    const int64_t minutes = ((unixSeconds + kManila) % 86400 + 86400) % 86400 / 60;
    char out[8];
    std::snprintf(out, sizeof out, "%02d:%02d", int(minutes / 60), int(minutes % 60));
    return out;
}

std::string span(const epg::Event& e)
{
    return clock(e.start().seconds()) + "–" + clock(e.end().seconds());
}

// The lines of a file with what each overlaps, checked against the stored schedule.
struct Examined {
    std::vector<ImportLine> lines;
    // Indexed like `lines`, so the two must keep the same size and order.
    std::vector<std::vector<std::string>> overlaps;  // per line
    std::vector<std::string> unknownChannels;
    int good = 0;
    int bad = 0;
};

// Ends are exclusive: 20:00–21:30 and 21:30–22:00 only touch and do not overlap.
bool overlapping(const epg::Event& a, const epg::Event& b)
{
    return a.start().seconds() < b.end().seconds() && b.start().seconds() < a.end().seconds();
}

// Overlaps among the file's own good lines and with the imports and hand edits already in
// the guide; the feed and weekly layers lie underneath by design and are not reported.
void findOverlaps(Transaction& tx, Examined& x)
{
    // Lines with an error are left out, since they may lack a start or an end. The map holds
    // indices into x.lines, so the results land beside the right line however the indices are
    // sorted.
    std::map<std::string, std::vector<size_t>> byChannel;
    for (size_t i = 0; i < x.lines.size(); ++i)
        if (x.lines[i].error.empty())
            byChannel[x.lines[i].event.channel_id()].push_back(i);
    for (auto& [channel, indices] : byChannel) {
        std::sort(indices.begin(), indices.end(), [&](size_t a, size_t b) {
            return x.lines[a].event.start().seconds() < x.lines[b].event.start().seconds();
        });
        // The file's lines against each other: a sweep keeping the lines still running.
        std::vector<size_t> running;
        for (size_t i : indices) {
            const epg::Event& e = x.lines[i].event;
            // With the lines sorted by start, any earlier line that has not ended by now overlaps
            // this one, so no further test is needed. Given 20:00–21:30, 21:00–22:00 and
            // 21:30–22:30, the third drops the first here and is paired with the second alone.
            std::erase_if(running, [&](size_t j) { return x.lines[j].event.end().seconds() <= e.start().seconds(); });
            for (size_t j : running) {
                x.overlaps[i].push_back("line " + std::to_string(x.lines[j].line) + " \"" + titleOf(x.lines[j].event)
                                        + "\" " + span(x.lines[j].event));
                // Both lines of a pair are told of each other, so either row of the preview shows
                // the clash.
                x.overlaps[j].push_back("line " + std::to_string(x.lines[i].line) + " \"" + titleOf(e) + "\" "
                                        + span(e));
            }
            running.push_back(i);
        }
        // The stored imports and hand edits of the channel, by start.
        const int64_t from = x.lines[indices.front()].event.start().seconds();
        // The line that starts last need not end last, so the end of the range is the maximum over
        // all lines.
        int64_t to = from;
        for (size_t i : indices)
            to = std::max<int64_t>(to, x.lines[i].event.end().seconds());
        std::vector<epg::Event> stored = tx.events(channel, from, to, epg::LAYER_CSV);
        for (auto& e : tx.events(channel, from, to, epg::LAYER_OVERRIDE))
            stored.push_back(std::move(e));
        if (stored.empty())
            continue;
        // The two layers were read one after the other; the binary search below needs them in one
        // order by start.
        std::sort(stored.begin(), stored.end(),
                  [](const epg::Event& a, const epg::Event& b) { return a.start().seconds() < b.start().seconds(); });
        for (size_t i : indices) {
            const epg::Event& e = x.lines[i].event;
            // Stored programmes last at most kMaxProgrammeSeconds, which bounds where to look.
            auto it = std::lower_bound(stored.begin(), stored.end(), e.start().seconds() - kMaxProgrammeSeconds,
                                       [](const epg::Event& s, int64_t t) { return s.start().seconds() < t; });
            // Stops at the first stored programme that starts when this line ends or later. The
            // ones before it may have ended already, which is why overlapping is still asked.
            for (; it != stored.end() && it->start().seconds() < e.end().seconds(); ++it)
                if (overlapping(*it, e))
                    x.overlaps[i].push_back(
                        std::string(it->layer() == epg::LAYER_OVERRIDE ? "the hand edit" : "the imported programme")
                        + " \"" + titleOf(*it) + "\" " + span(*it));
        }
    }
}

// Must run inside a transaction, and lets the error of an unreadable file pass to the caller.
// Channel errors are set before the lines are counted and before overlaps are sought, because both
// steps take an empty error to mean a good line.
Examined examine(Transaction& tx, const std::string& bytes)
{
    Examined x;
    x.lines = readImportFile(bytes);
    x.overlaps.resize(x.lines.size());
    // Remembers the answer for each channel, so a channel is looked up once and an unknown one is
    // listed once, however many lines name it.
    std::map<std::string, bool> known;
    for (auto& line : x.lines) {
        if (!line.error.empty())
            continue;
        const std::string& channel = line.event.channel_id();
        auto it = known.find(channel);
        if (it == known.end()) {
            it = known.emplace(channel, tx.channel(channel).has_value()).first;
            if (!it->second)
                x.unknownChannels.push_back(channel);
        }
        if (!it->second)
            line.error = "The channel \"" + channel + "\" does not exist.";
    }
    for (const auto& line : x.lines)
        ++(line.error.empty() ? x.good : x.bad);
    findOverlaps(tx, x);
    return x;
}

// Names the first three and counts the rest: five overlaps end in " and 2 more". No overlaps give
// an empty string.
std::string describeOverlaps(const std::vector<std::string>& overlaps)
{
    std::string out;
    for (size_t i = 0; i < overlaps.size() && i < kOverlapsNamed; ++i)
        out += (i ? ", " : "") + overlaps[i];
    if (overlaps.size() > kOverlapsNamed)
        out += " and " + std::to_string(overlaps.size() - kOverlapsNamed) + " more";
    return out;
}

void checkFileName(const std::string& fileName)
{
    checkLength(fileName, 255, "A file name");
}

// Reads the batch through the caller's transaction, so the version and the reverted flag that
// revert checks belong to the same state it then changes.
epg::ImportBatch storedBatch(Transaction& tx, const std::string& id)
{
    if (id.empty())
        throw ServiceError(Code::InvalidArgument, "Say which import batch to revert.");
    auto b = tx.batches().batch(id);
    if (!b)
        throw ServiceError(Code::NotFound, "This import batch does not exist.");
    return *b;
}

}  // namespace

std::string sha256Hex(const std::string& bytes)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha256(), nullptr) != 1)
        throw std::runtime_error("SHA-256 failed");
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    for (unsigned int i = 0; i < length; ++i) {
        // High half of the byte first: 0xa7 becomes "a7", and the 32 bytes of the digest become 64
        // characters.
        out += kHex[digest[i] >> 4];
        out += kHex[digest[i] & 15];
    }
    return out;
}

epg::ImportPreview ImportDesk::preview(const std::string& fileName, const std::string& bytes)
{
    checkFileName(fileName);
    epg::ImportPreview out;
    out.set_file_name(fileName);
    out.set_sha256(sha256Hex(bytes));
    Examined x;
    m_storage.read([&](Transaction& tx) { x = examine(tx, bytes); });
    out.mutable_rows()->Reserve(int(x.lines.size()));
    // The event and the error are moved out of x here. The counts and overlap texts were made in
    // examine and do not depend on them any more. A bad line still shows the fields that were read
    // before its problem.
    for (size_t i = 0; i < x.lines.size(); ++i) {
        auto* row = out.add_rows();
        row->set_line(x.lines[i].line);
        *row->mutable_event() = std::move(x.lines[i].event);
        row->mutable_event()->set_layer(epg::LAYER_CSV);
        row->set_error(std::move(x.lines[i].error));
        row->set_overlap(describeOverlaps(x.overlaps[i]));
    }
    out.set_good(x.good);
    out.set_bad(x.bad);
    for (auto& c : x.unknownChannels)
        out.add_unknown_channels(c);
    // Overlaps do not count against the file; they are shown as a warning only.
    out.set_committable(x.bad == 0 && x.good > 0);
    return out;
}

epg::ImportBatch ImportDesk::commit(const Caller& caller, const std::string& fileName, const std::string& bytes,
                                    const std::string& expectedSha256, int64_t now)
{
    checkFileName(fileName);
    std::string expected = expectedSha256;
    // sha256Hex writes lower case, so a digest given in upper case is brought to the same form.
    // The unsigned char keeps tolower away from negative values, for which it is undefined.
    std::transform(expected.begin(), expected.end(), expected.begin(), [](unsigned char c) { return std::tolower(c); });
    if (expected != sha256Hex(bytes))
        throw ServiceError(Code::FailedPrecondition,
                           "This file is not the one that was previewed. Preview it again, then commit.");
    return runWrite(m_storage, m_sink, caller.user, now, [&](Transaction& tx, WriteLog& log) {
        // The digest proves only that the bytes are the same. A channel may have gone since the
        // preview, so the lines are checked again against the state this write sees.
        Examined x = examine(tx, bytes);
        if (x.bad > 0)
            throw ServiceError(Code::FailedPrecondition, "The file has " + std::to_string(x.bad)
                                                             + (x.bad == 1 ? " line" : " lines")
                                                             + " with errors; correct them and preview it again.");
        epg::ImportBatch batch;
        batch.set_id(randomId("batch"));
        batch.set_file_name(fileName);
        batch.set_created_by(caller.user);
        batch.mutable_created_at()->set_seconds(now);
        // A set, so the batch and the audit entry name each channel once and in sorted order.
        std::set<std::string> channels;
        std::vector<std::string> ids;
        ids.reserve(x.lines.size());
        for (auto& line : x.lines) {
            epg::Event& e = line.event;
            e.set_id(newEventId());
            e.set_layer(epg::LAYER_CSV);
            // Two files of the same name give the same origin, so it cannot tell batches apart;
            // the maker noted below does.
            e.set_origin(fileName);
            e.set_version(1);
            tx.insertEvent(e);
            tx.madeEvents().noteMaker(e.id(), maker(batch.id()));
            channels.insert(e.channel_id());
            ids.push_back(e.id());
        }
        batch.set_event_count(int(ids.size()));
        for (const auto& c : channels)
            batch.add_channel_ids(c);
        batch.set_version(1);
        // Stored after the loop, when the event count and the channels are known.
        tx.batches().putBatch(batch);
        log.audit("import.commit", "batch", batch.id(),
                  {{"fileName", fileName},
                   {"sha256", expected},
                   {"events", batch.event_count()},
                   {"channelIds", std::vector<std::string>(channels.begin(), channels.end())}});
        log.changed(epg::CHANGE_EVENT_KIND_CREATED, "batch", batch.id(), batch.version());
        announceEvents(log, epg::CHANGE_EVENT_KIND_CREATED, ids);
        return batch;
    });
}

epg::ImportBatch ImportDesk::revert(const Caller& caller, const std::string& batchId, int64_t expectedVersion,
                                    int64_t now)
{
    return runWrite(m_storage, m_sink, caller.user, now, [&](Transaction& tx, WriteLog& log) {
        epg::ImportBatch batch = storedBatch(tx, batchId);
        // Checked before the reverted flag: a second revert that still sends version 1 is told of
        // a change by someone else, and one that sends version 2 is told that the batch was
        // already reverted.
        if (batch.version() != expectedVersion)
            throw ServiceError(Code::Aborted, "This import batch was changed by someone else.");
        if (batch.reverted())
            throw ServiceError(Code::FailedPrecondition, "This import batch was already reverted.");
        const auto ids = tx.madeEvents().madeBy(maker(batch.id()), std::numeric_limits<int64_t>::min());
        for (const auto& id : ids)
            tx.deleteEvent(id);
        // The batch itself stays stored, marked and with its version raised, so a repeated revert
        // can be recognised.
        batch.set_reverted(true);
        batch.set_version(batch.version() + 1);
        tx.batches().putBatch(batch);
        log.audit("import.revert", "batch", batch.id(),
                  {{"fileName", batch.file_name()}, {"eventsRemoved", ids.size()}});
        log.changed(epg::CHANGE_EVENT_KIND_UPDATED, "batch", batch.id(), batch.version());
        announceEvents(log, epg::CHANGE_EVENT_KIND_DELETED, ids);
        return batch;
    });
}

std::vector<epg::ImportBatch> ImportDesk::list(int limit)
{
    // Zero or less means 50, and more than 500 is cut to 500.
    if (limit <= 0)
        limit = 50;
    std::vector<epg::ImportBatch> out;
    m_storage.read([&](Transaction& tx) { out = tx.batches().batches(std::min(limit, 500)); });
    return out;
}

}  // namespace tavrel::server
