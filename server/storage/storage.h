#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "storage/records.h"

namespace tavrel::server {

class BatchTable;
class MadeEvents;
class PatternTable;
class ScoutTable;

class Transaction {
public:
    virtual ~Transaction() = default;

    // Accounts, persons and sessions.
    virtual std::optional<AccountRecord> account(const std::string& username) = 0;
    virtual std::vector<AccountRecord> accounts() = 0;
    virtual void putAccount(const AccountRecord& account) = 0;
    virtual std::optional<PersonRecord> person(const std::string& username) = 0;
    virtual std::vector<PersonRecord> persons() = 0;
    virtual void putPerson(const PersonRecord& person) = 0;
    virtual std::optional<SessionRecord> session(const std::string& tokenHash) = 0;
    virtual void putSession(const SessionRecord& session) = 0;
    virtual void touchSession(const std::string& tokenHash, int64_t at) = 0;
    virtual void revokeSession(const std::string& tokenHash) = 0;
    // Revokes every session of the user but the one whose hash is `keep` (none when empty).
    // Returns how many sessions were revoked.
    virtual int revokeSessionsOf(SessionKind kind, const std::string& username, const std::string& keep = {}) = 0;
    // Deletes the sessions revoked, past their absolute end at `now`, or last used before
    // `usedBefore`. Returns how many.
    virtual int deleteEndedSessions(int64_t now, int64_t usedBefore) = 0;

    // Channels.
    virtual std::vector<ChannelRecord> channels() = 0;
    virtual std::optional<ChannelRecord> channel(const std::string& id) = 0;
    virtual void putChannel(const ChannelRecord& channel) = 0;
    virtual std::map<std::string, int> pendingRevisionCounts() = 0;
    virtual std::map<std::string, int> conflictCounts() = 0;
    // Start and end of every event of every channel overlapping [from, to), ordered by
    // channel then start.
    virtual std::vector<Span> spans(int64_t from, int64_t to) = 0;

    // Events. `layer` 0 means every layer.
    virtual std::vector<veltrum::epg::v1::Event> events(const std::string& channelId, int64_t from, int64_t to,
                                                        int layer = 0) = 0;
    // Every layer's events of the channel overlapping [from, to), ordered by start.
    virtual std::vector<EventRow> eventRows(const std::string& channelId, int64_t from, int64_t to) = 0;
    virtual std::optional<veltrum::epg::v1::Event> event(const std::string& id) = 0;
    virtual void insertEvent(const veltrum::epg::v1::Event& event) = 0;
    virtual void updateEvent(const veltrum::epg::v1::Event& event) = 0;
    virtual void deleteEvent(const std::string& id) = 0;

    // Revisions. insertRevision assigns the id and returns it.
    virtual int64_t insertRevision(const RevisionRecord& record) = 0;
    virtual std::optional<RevisionRecord> revision(int64_t id) = 0;
    virtual void updateRevision(const veltrum::epg::v1::Revision& revision) = 0;
    virtual std::vector<veltrum::epg::v1::Revision> revisions(const RevisionFilter& filter) = 0;

    // Sources of a channel (every channel's when `channelId` is empty) in the order they
    // were added; proposals newest first, without accepted ones, and without dismissed
    // ones unless `includeDismissed`.
    virtual std::vector<veltrum::epg::v1::Source> sources(const std::string& channelId) = 0;
    virtual std::optional<veltrum::epg::v1::Source> source(const std::string& id) = 0;
    virtual void putSource(const veltrum::epg::v1::Source& source) = 0;
    virtual std::vector<ProposalRecord> proposals(const std::string& channelId, bool includeDismissed) = 0;
    virtual std::optional<ProposalRecord> proposal(const std::string& id) = 0;
    virtual void putProposal(const ProposalRecord& proposal) = 0;

    // Audit. appendAudit assigns the id and returns it. Entries come newest first,
    // below `beforeId` when it is not 0.
    virtual int64_t appendAudit(const veltrum::epg::v1::AuditEntry& entry) = 0;
    virtual std::vector<veltrum::epg::v1::AuditEntry> audit(const AuditFilter& filter, int64_t beforeId, int limit) = 0;

    // Import batches, which batch or pattern made an event, weekly patterns, and the
    // scout's catalogue and runs.
    virtual BatchTable& batches() = 0;
    virtual MadeEvents& madeEvents() = 0;
    virtual PatternTable& patterns() = 0;
    virtual ScoutTable& scout() = 0;

    // Small settings of the database itself (for example whether demo data was seeded).
    virtual std::optional<std::string> meta(const std::string& key) = 0;
    virtual void putMeta(const std::string& key, const std::string& value) = 0;
};

// The storage interface: everything the server keeps goes through a Transaction, so a
// backend for several server instances (PostgreSQL) can sit behind the same calls.
class Storage {
public:
    virtual ~Storage() = default;
    // Runs `work` in one read snapshot.
    virtual void read(const std::function<void(Transaction&)>& work) = 0;
    // Runs `work` in one write transaction: committed when it returns, rolled back when
    // it throws (the exception goes on to the caller). `afterCommit` runs once the
    // transaction has committed, before the next write begins, so whatever it announces
    // goes out in commit order. A write (or read) started inside `work` on the same thread
    // joins its transaction: a nested write that throws undoes only its own changes, and
    // its `afterCommit` waits for the outer commit.
    virtual void write(const std::function<void(Transaction&)>& work, const std::function<void()>& afterCommit) = 0;
    void write(const std::function<void(Transaction&)>& work) { write(work, {}); }
};

}  // namespace tavrel::server
