#pragma once

#include <memory>
#include <optional>
#include <string>

#include "guide/change.h"
#include "guide/write_log.h"
#include "storage/storage.h"

// Runs one write: its work and audit entries in one transaction, then its change events
// once the transaction has committed (never for a write that failed), in commit order.
namespace tavrel::server {

template <class Work>
auto runWrite(Storage& storage, ChangeSink& sink, const std::string& user, int64_t now, Work&& work)
{
    using Result = decltype(work(std::declval<Transaction&>(), std::declval<WriteLog&>()));
    std::optional<Result> result;
    // Shared: a write nested in another announces after the outer commit, once this call
    // has returned.
    auto changes = std::make_shared<std::vector<Change>>();
    storage.write(
        [&](Transaction& tx) {
            WriteLog log(tx, user, now);
            result.emplace(work(tx, log));
            *changes = log.takeChanges();
        },
        [&sink, changes] {
            if (!changes->empty())
                sink.publish(*changes);
        });
    return std::move(*result);
}

// A new event id: "ev-" and 16 random hex digits.
std::string newEventId();

}  // namespace tavrel::server
