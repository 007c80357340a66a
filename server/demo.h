#pragma once

#include <cstdint>
#include <ostream>
#include <string>

// `--demo`: fictional channels with two weeks of feed, their sources and proposals, hand
// edits, revisions waiting for review, audit history and the demo accounts.
namespace tavrel::server {

class Storage;
class ChannelBook;
class ScheduleBook;
class RevisionDesk;

struct DemoBooks {
    Storage& storage;
    ChannelBook& channels;
    ScheduleBook& schedule;
    RevisionDesk& revisions;
    std::string feedBase;  // the demo feed host, "http://127.0.0.1:PORT"
};

// Seeds an empty database once; a database seeded before is left as it is.
void seedDemo(const DemoBooks& books, const std::string& password, int64_t now);
// The demo accounts with their roles and second-factor secrets.
void printDemoAccounts(Storage& storage, const std::string& password, std::ostream& out);

}  // namespace tavrel::server
