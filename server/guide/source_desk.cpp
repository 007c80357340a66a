/*
 * Keeps the feed sources of channels and the proposals for new ones. A source is added directly or
 * made from an accepted proposal; either way it starts as proposed, not primary and without a use,
 * and is then made primary or approved in separate steps. Each write to a source ends by bringing
 * the channel's copy of its primary source and state up to date, which must come after the source
 * rows are stored because it reads them back. Audit entries and change events belong to the same
 * write.
 */
#include "guide/source_desk.h"

#include <openssl/rand.h>

#include <stdexcept>

#include "feeds/feed_fetcher.h"
#include "feeds/feed_reader.h"
#include "guide/run_write.h"
#include "guide/timestamps.h"
#include "service_error.h"
#include "storage/storage.h"

namespace epg = veltrum::epg::v1;

namespace tavrel::server {

namespace {

// Eight random bytes become 16 hex digits after the prefix. Each byte gives its high half first:
// 0xa7 has the halves 10 and 7 and becomes "a7".
std::string randomId(const char* prefix)
{
    unsigned char bytes[8];
    // RAND_bytes returns 1 on success. After any other result the buffer cannot be relied on, so
    // the id is abandoned with an error.
    if (RAND_bytes(bytes, sizeof bytes) != 1)
        throw std::runtime_error("no random bytes for an id");
    static constexpr char kHex[] = "0123456789abcdef";
    std::string id = prefix;
    for (unsigned char b : bytes) {
        id += kHex[b >> 4];
        id += kHex[b & 15];
    }
    return id;
}

// Several callers ignore the result and use this only for its error when the channel is missing.
ChannelRecord channelOf(Transaction& tx, const std::string& id)
{
    auto c = tx.channel(id);
    if (!c)
        throw ServiceError(Code::NotFound, "This channel does not exist.");
    return *c;
}

// The caller passes the version it last read; a source that has moved on since is refused, so two
// people cannot overwrite each other unnoticed.
epg::Source sourceOf(Transaction& tx, const std::string& id, int64_t expectedVersion)
{
    auto s = tx.source(id);
    if (!s)
        throw ServiceError(Code::NotFound, "This source does not exist.");
    if (s->version() != expectedVersion)
        throw ServiceError(Code::Aborted, "This source was changed by someone else.");
    return *s;
}

// Refuses accepted proposals but lets dismissed ones through, because the callers differ there:
// accepting one is an error, while dismissing it again just returns it.
ProposalRecord proposalOf(Transaction& tx, const std::string& id)
{
    auto p = tx.proposal(id);
    if (!p)
        throw ServiceError(Code::NotFound, "This proposal does not exist.");
    if (p->accepted)
        throw ServiceError(Code::FailedPrecondition, "This proposal was already accepted.");
    return *p;
}

// A channel's own source and a hand-kept one count as approved too, so approving them does not
// replace their state.
bool approvedState(int state)
{
    return state == epg::SOURCE_STATE_APPROVED || state == epg::SOURCE_STATE_OWN || state == epg::SOURCE_STATE_HAND;
}

// The kind as sources store it: "xmltv" or "json-api".
std::string storedKind(const std::string& kind)
{
    const auto k = feedKindOf(kind);
    if (!k)
        throw ServiceError(Code::InvalidArgument, "Choose \"xmltv\" or \"json-api\" as the source's kind.");
    return *k == FeedKind::Xmltv ? "xmltv" : "json-api";
}

// The last argument is the noun for the message, as in "The feed address can have at most 2000
// characters."
void limitText(const std::string& text, size_t max, const char* what)
{
    if (text.size() > max)
        throw ServiceError(Code::InvalidArgument,
                           std::string("The ") + what + " can have at most " + std::to_string(max) + " characters.");
}

void checkSourceTexts(const epg::Source& s)
{
    limitText(s.url(), 2000, "feed address");
    for (const auto* field :
         {&s.site(), &s.feed_channel_id(), &s.xmltv_id(), &s.variant(), &s.timezone(), &s.language(), &s.approved_by()})
        limitText(*field, 200, "source's names and codes");
    for (const auto* field : {&s.verified_note(), &s.terms(), &s.notes()})
        limitText(*field, 4000, "source's notes");
    if (s.coverage_days() < 0 || s.coverage_days() > 366)
        throw ServiceError(Code::InvalidArgument, "The coverage must be from 0 to 366 days.");
}

// Keeps the channel's primary source and source state in step with its sources; moves
// the channel's version only when either changes.
void syncChannel(Transaction& tx, WriteLog& log, const std::string& channelId)
{
    // Reads the sources back from the transaction, so callers must store their changes before
    // calling this.
    ChannelRecord c = channelOf(tx, channelId);
    std::string primary;
    // Starts from the channel's present state, so a channel without a primary source keeps what it
    // has unless the step below applies.
    int state = c.sourceState;
    bool any = false;
    for (const auto& s : tx.sources(channelId)) {
        any = true;
        if (s.primary()) {
            primary = s.id();
            state = s.state();
        }
    }
    // The first source of a channel that had none moves it to proposed. Any other state is left
    // alone, so adding a source cannot lower an approved channel.
    if (primary.empty() && any && (state == epg::SOURCE_STATE_NONE || state == epg::SOURCE_STATE_UNSPECIFIED))
        state = epg::SOURCE_STATE_PROPOSED;
    if (primary.empty())
        primary = c.primarySourceId;  // a primary kept outside the sources table stays
    // Adding another source that is not primary to a channel already marked proposed ends here: no
    // new version and no channel event.
    if (primary == c.primarySourceId && state == c.sourceState)
        return;
    c.primarySourceId = primary;
    c.sourceState = state;
    c.version += 1;
    tx.putChannel(c);
    log.changed(epg::CHANGE_EVENT_KIND_UPDATED, "channel", c.id, c.version);
}

nlohmann::json describe(const epg::Source& s)
{
    return {{"channelId", s.channel_id()},
            {"kind", s.kind()},
            {"site", s.site()},
            {"url", s.url()},
            {"feedChannelId", s.feed_channel_id()},
            {"state", epg::SourceState_Name(s.state())},
            {"use", epg::SourceUse_Name(s.use())},
            {"primary", s.primary()}};
}

}  // namespace

std::string newSourceId()
{
    return randomId("src-");
}
std::string newProposalId()
{
    return randomId("prop-");
}

std::vector<epg::Source> SourceDesk::list(const std::string& channelId)
{
    std::vector<epg::Source> out;
    // An unknown channel gives an error, not an empty list. An empty id skips that check and goes
    // to storage as it is.
    m_storage.read([&](Transaction& tx) {
        if (!channelId.empty())
            channelOf(tx, channelId);
        out = tx.sources(channelId);
    });
    return out;
}

epg::Source SourceDesk::add(const Caller& caller, epg::Source s, int64_t now)
{
    // The address check reports a bad address as std::invalid_argument; it is turned into the
    // service's own error with the same text.
    try {
        checkFeedAddress(s.url());
    } catch (const std::invalid_argument& e) {
        throw ServiceError(Code::InvalidArgument, e.what());
    }
    s.set_kind(storedKind(s.kind()));
    checkSourceTexts(s);
    // These values replace whatever the request held, so a source cannot arrive already approved
    // or primary.
    s.set_id(newSourceId());
    s.set_state(epg::SOURCE_STATE_PROPOSED);
    s.set_primary(false);
    s.set_use(epg::SOURCE_USE_UNSPECIFIED);
    s.clear_approved_by();
    s.set_version(1);
    return runWrite(m_storage, m_sink, caller.user, now, [&](Transaction& tx, WriteLog& log) {
        channelOf(tx, s.channel_id());
        tx.putSource(s);
        log.audit("source.add", "source", s.id(), describe(s));
        log.changed(epg::CHANGE_EVENT_KIND_CREATED, "source", s.id(), s.version());
        syncChannel(tx, log, s.channel_id());
        return s;
    });
}

epg::Source SourceDesk::setPrimary(const Caller& caller, const std::string& sourceId, int64_t expectedVersion,
                                   int64_t now)
{
    return runWrite(m_storage, m_sink, caller.user, now, [&](Transaction& tx, WriteLog& log) {
        epg::Source s = sourceOf(tx, sourceId, expectedVersion);
        // Stays empty when no other source was primary, and goes into the audit entry like that.
        std::string before;
        // Clears the old primary before the new one is set, so the channel ends with a single one.
        // With A primary at version 3 and B at version 1, choosing B leaves A at 4 and B at 2.
        for (auto other : tx.sources(s.channel_id())) {
            if (!other.primary() || other.id() == s.id())
                continue;
            before = other.id();
            other.set_primary(false);
            other.set_version(other.version() + 1);
            tx.putSource(other);
            log.changed(epg::CHANGE_EVENT_KIND_UPDATED, "source", other.id(), other.version());
        }
        // A source that is already primary keeps its version and causes no source event, though
        // the audit entry below is still written.
        if (!s.primary()) {
            s.set_primary(true);
            s.set_version(s.version() + 1);
            tx.putSource(s);
            log.changed(epg::CHANGE_EVENT_KIND_UPDATED, "source", s.id(), s.version());
        }
        log.audit("source.primary", "source", s.id(), {{"channelId", s.channel_id()}, {"before", before}});
        syncChannel(tx, log, s.channel_id());
        return s;
    });
}

epg::Source SourceDesk::approve(const Caller& caller, const std::string& sourceId, int use, int64_t expectedVersion,
                                int64_t now)
{
    if (use != epg::SOURCE_USE_PILOT && use != epg::SOURCE_USE_PRODUCTION)
        throw ServiceError(Code::InvalidArgument, "Approve a source for pilot or for production use.");
    return runWrite(m_storage, m_sink, caller.user, now, [&](Transaction& tx, WriteLog& log) {
        epg::Source s = sourceOf(tx, sourceId, expectedVersion);
        // State and use are kept before they change, because the audit entry shows both sides.
        const auto stateBefore = s.state();
        const auto useBefore = s.use();
        // A channel's own or hand-kept source is approved already and keeps saying so.
        if (!approvedState(s.state()))
            s.set_state(epg::SOURCE_STATE_APPROVED);
        // The earlier use is not tested, so approving again can move a source from pilot to
        // production. The version goes up each time.
        s.set_use(epg::SourceUse(use));
        s.set_approved_by(caller.user);
        s.set_version(s.version() + 1);
        tx.putSource(s);
        log.audit(
            "source.approve", "source", s.id(),
            {{"channelId", s.channel_id()},
             {"state", {{"before", epg::SourceState_Name(stateBefore)}, {"after", epg::SourceState_Name(s.state())}}},
             {"use", {{"before", epg::SourceUse_Name(useBefore)}, {"after", epg::SourceUse_Name(s.use())}}}});
        log.changed(epg::CHANGE_EVENT_KIND_UPDATED, "source", s.id(), s.version());
        // The approval reaches the channel's state only if this source is its primary one.
        syncChannel(tx, log, s.channel_id());
        return s;
    });
}

std::vector<epg::Proposal> SourceDesk::proposals(const std::string& channelId, bool includeDismissed)
{
    std::vector<epg::Proposal> out;
    m_storage.read([&](Transaction& tx) {
        if (!channelId.empty())
            channelOf(tx, channelId);
        // Only the proposal message is passed on; the accepted flag kept beside it in the record
        // is not.
        for (auto& r : tx.proposals(channelId, includeDismissed))
            out.push_back(std::move(r.proposal));
    });
    return out;
}

epg::Proposal SourceDesk::propose(const std::string& user, epg::Proposal p, int64_t now)
{
    p.set_id(newProposalId());
    // The nested source takes the proposal's channel, so the two cannot disagree, and its state is
    // reset whatever the finder sent.
    p.mutable_source()->set_channel_id(p.channel_id());
    p.mutable_source()->set_state(epg::SOURCE_STATE_PROPOSED);
    // A creation time that came with the proposal is kept; now only fills the gap.
    if (!p.has_created_at())
        setTime(p.mutable_created_at(), now);
    return runWrite(m_storage, m_sink, user, now, [&](Transaction& tx, WriteLog& log) {
        channelOf(tx, p.channel_id());
        tx.putProposal({p, false});
        log.audit("proposal.create", "proposal", p.id(),
                  {{"channelId", p.channel_id()},
                   {"foundBy", p.found_by()},
                   {"confidence", p.confidence()},
                   {"source", describe(p.source())}});
        // Proposals are announced with fixed versions: 1 here and 2 once accepted or dismissed.
        // That suffices because each of those two outcomes rules out a later change.
        log.changed(epg::CHANGE_EVENT_KIND_CREATED, "proposal", p.id(), 1);
        return p;
    });
}

epg::Source SourceDesk::acceptProposal(const Caller& caller, const std::string& proposalId, int64_t now)
{
    return runWrite(m_storage, m_sink, caller.user, now, [&](Transaction& tx, WriteLog& log) {
        ProposalRecord r = proposalOf(tx, proposalId);
        if (r.proposal.dismissed())
            throw ServiceError(Code::FailedPrecondition, "This proposal was dismissed.");
        epg::Source s = r.proposal.source();
        s.set_id(newSourceId());
        s.set_channel_id(r.proposal.channel_id());
        // The kind is not checked when a proposal is stored. An empty or unknown one becomes
        // "xmltv" here, where add would refuse it.
        if (s.kind().empty() || !feedKindOf(s.kind()))
            s.set_kind("xmltv");
        else
            s.set_kind(storedKind(s.kind()));
        s.set_state(epg::SOURCE_STATE_PROPOSED);
        s.set_primary(false);
        s.set_use(epg::SOURCE_USE_UNSPECIFIED);
        s.clear_approved_by();
        s.set_version(1);
        channelOf(tx, s.channel_id());
        tx.putSource(s);
        // Stored in the same transaction as the new source, so a proposal cannot be marked
        // accepted without its source, and a second accept is refused instead of creating another.
        r.accepted = true;
        tx.putProposal(r);
        log.audit("proposal.accept", "proposal", proposalId, {{"sourceId", s.id()}, {"source", describe(s)}});
        log.changed(epg::CHANGE_EVENT_KIND_UPDATED, "proposal", proposalId, 2);
        log.changed(epg::CHANGE_EVENT_KIND_CREATED, "source", s.id(), s.version());
        syncChannel(tx, log, s.channel_id());
        return s;
    });
}

epg::Proposal SourceDesk::dismissProposal(const Caller& caller, const std::string& proposalId, int64_t now)
{
    return runWrite(m_storage, m_sink, caller.user, now, [&](Transaction& tx, WriteLog& log) {
        ProposalRecord r = proposalOf(tx, proposalId);
        // Dismissing twice returns the stored proposal without a write, an audit entry or a change
        // event.
        if (r.proposal.dismissed())
            return r.proposal;
        r.proposal.set_dismissed(true);
        tx.putProposal(r);
        log.audit("proposal.dismiss", "proposal", proposalId, {{"channelId", r.proposal.channel_id()}});
        log.changed(epg::CHANGE_EVENT_KIND_UPDATED, "proposal", proposalId, 2);
        return r.proposal;
    });
}

}  // namespace tavrel::server
