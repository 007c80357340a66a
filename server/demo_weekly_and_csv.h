#pragma once

#include <cstdint>

// `--demo`, continued: two weekly patterns and one import batch on the hand-made
// channels, seeded once per database.
namespace tavrel::server {

class ImportDesk;
class PatternDesk;
class Storage;

void seedWeeklyAndCsvDemo(Storage& storage, PatternDesk& patterns, ImportDesk& imports, int64_t now);

}  // namespace tavrel::server
