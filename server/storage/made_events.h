#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tavrel::server {

// Which import batch or weekly pattern made a stored event, so that what it made can be
// removed or replaced as a whole. A maker is a text such as "batch:ID" or "pattern:ID";
// the note goes when its event is deleted.
class MadeEvents {
public:
    virtual ~MadeEvents() = default;
    virtual void noteMaker(const std::string& eventId, const std::string& maker) = 0;
    // Ids of the events `maker` made that start at or after `from`.
    virtual std::vector<std::string> madeBy(const std::string& maker, int64_t from) = 0;
};

}  // namespace tavrel::server
