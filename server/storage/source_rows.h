#pragma once

#include <optional>
#include <string>
#include <vector>

#include "storage/records.h"

// The rows of sources and proposals in SQLite: the tables' schema step and the queries
// behind the storage interface's source and proposal calls.
namespace tavrel::server {

class SqliteDb;

// Creates the sources and proposals tables of an existing database.
extern const char* const kSourceTablesSql;

namespace source_rows {

std::vector<veltrum::epg::v1::Source> sources(SqliteDb& db, const std::string& channelId);
std::optional<veltrum::epg::v1::Source> source(SqliteDb& db, const std::string& id);
void putSource(SqliteDb& db, const veltrum::epg::v1::Source& source);

std::vector<ProposalRecord> proposals(SqliteDb& db, const std::string& channelId, bool includeDismissed);
std::optional<ProposalRecord> proposal(SqliteDb& db, const std::string& id);
void putProposal(SqliteDb& db, const ProposalRecord& record);

}  // namespace source_rows

}  // namespace tavrel::server
