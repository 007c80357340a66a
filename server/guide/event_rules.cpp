/*
 * Validates a programme and stops at the first broken rule by throwing an InvalidArgument error
 * whose sentence is meant for the user. The checks run from the channel through times and texts to
 * the numbers, and the later time checks build on the earlier ones.
 */
#include "guide/event_rules.h"

#include "guide/timestamps.h"
#include "service_error.h"

namespace tavrel::server {

namespace {
// Counts code points by skipping UTF-8 continuation bytes, which have the form 10xxxxxx: "é" is
// stored as c3 a9 and counts as 1.
size_t characters(const std::string& utf8)
{
    size_t n = 0;
    for (unsigned char c : utf8)
        n += (c & 0xc0) != 0x80;
    return n;
}

bool blank(const std::string& s)
{
    return s.find_first_not_of(" \t\r\n") == std::string::npos;
}

void bad(const std::string& sentence)
{
    throw ServiceError(Code::InvalidArgument, sentence);
}
}  // namespace

void checkLength(const std::string& text, size_t limit, const std::string& what)
{
    if (characters(text) > limit)
        bad(what + " can have at most " + std::to_string(limit) + " characters.");
}

void checkEvent(const veltrum::epg::v1::Event& e)
{
    if (e.channel_id().empty())
        bad("Choose a channel for the programme.");
    // Two times of 0 are treated as not filled in; a start of 0 with a later end passes.
    if (!e.has_start() || !e.has_end() || (e.start().seconds() == 0 && e.end().seconds() == 0))
        bad("A programme needs a start and an end.");
    for (const auto* t : {&e.start(), &e.end()})
        if (!validTimestamp(*t))
            bad("A programme time is out of range.");
    // Only whole seconds are compared, so a programme within a single second is refused.
    if (e.end().seconds() <= e.start().seconds())
        bad("A programme must end after it starts.");
    if (e.end().seconds() - e.start().seconds() > kMaxProgrammeSeconds)
        bad("A programme can last at most 12 hours.");
    bool titled = false;
    for (const auto& [lang, text] : e.title()) {
        checkLength(lang, 16, "A language code");
        checkLength(text, 500, "A title");
        // One title with visible text is enough; blank ones in other languages are tolerated.
        titled |= !blank(text);
    }
    if (!titled)
        bad("A programme needs a title.");
    if (e.title().size() > 16 || e.synopsis().size() > 16)
        bad("A programme can have texts in at most 16 languages.");
    for (const auto& [lang, text] : e.synopsis()) {
        checkLength(lang, 16, "A language code");
        checkLength(text, 10000, "A synopsis");
    }
    checkLength(e.genre(), 100, "A genre");
    checkLength(e.rating(), 100, "A rating");
    checkLength(e.series(), 500, "A series");
    checkLength(e.crid(), 500, "A content reference");
    if (e.season() < 0 || e.episode() < 0 || e.min_age() < 0)
        bad("Season, episode and minimum age cannot be negative.");
}

}  // namespace tavrel::server
