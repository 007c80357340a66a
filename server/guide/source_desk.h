#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "auth/caller.h"
#include "veltrum/epg/v1/sources.pb.h"

namespace tavrel::server {

class ChangeSink;
class Storage;

// A channel's sources and the proposals of new ones: listing, adding, approving, choosing
// the primary source, and accepting or dismissing proposals. Every write checks versions,
// appends its audit entry and announces "source", "proposal" and, when the channel's
// primary source or source state moves, "channel".
class SourceDesk {
public:
    SourceDesk(Storage& storage, ChangeSink& sink)
        : m_storage(storage)
        , m_sink(sink)
    {
    }

    std::vector<veltrum::epg::v1::Source> list(const std::string& channelId);
    veltrum::epg::v1::Source add(const Caller& caller, veltrum::epg::v1::Source source, int64_t now);
    veltrum::epg::v1::Source setPrimary(const Caller& caller, const std::string& sourceId, int64_t expectedVersion,
                                        int64_t now);
    veltrum::epg::v1::Source approve(const Caller& caller, const std::string& sourceId, int use,
                                     int64_t expectedVersion, int64_t now);

    std::vector<veltrum::epg::v1::Proposal> proposals(const std::string& channelId, bool includeDismissed);
    // Stores a new proposal (from the scout or the demo) with a fresh id and returns it.
    veltrum::epg::v1::Proposal propose(const std::string& user, veltrum::epg::v1::Proposal proposal, int64_t now);
    veltrum::epg::v1::Source acceptProposal(const Caller& caller, const std::string& proposalId, int64_t now);
    veltrum::epg::v1::Proposal dismissProposal(const Caller& caller, const std::string& proposalId, int64_t now);

private:
    Storage& m_storage;
    ChangeSink& m_sink;
};

// "src-" or "prop-" and 16 random hex digits.
std::string newSourceId();
std::string newProposalId();

}  // namespace tavrel::server
