/*
 * Offers channel health and mode changes on top of a storage and a change sink, both held by
 * reference, so they must outlive the book.
 */
#pragma once

#include <string>
#include <vector>

#include "auth/caller.h"
#include "veltrum/epg/v1/channels.pb.h"

namespace tavrel::server {

class ChangeSink;
class Storage;

// Channels with their guide health, and their mode.
class ChannelBook {
public:
    ChannelBook(Storage& storage, ChangeSink& sink)
        : m_storage(storage)
        , m_sink(sink)
    {
    }

    std::vector<veltrum::epg::v1::ChannelHealth> list(int64_t now);
    // Fails when the stored version differs from expectedVersion, the one the caller last saw.
    veltrum::epg::v1::ChannelHealth setMode(const Caller& caller, const std::string& id, int mode,
                                            int64_t expectedVersion, int64_t now);

private:
    Storage& m_storage;
    ChangeSink& m_sink;
};

}  // namespace tavrel::server
