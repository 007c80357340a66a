#pragma once

// A SessionStore that keeps the JSON text in memory, so tests can read what was written
// and plant entries the way a damaged store would hold them.

#include <optional>

#include <QByteArray>

#include "state/session_store.h"

class MemorySessionStore : public SessionStore {
public:
    std::optional<QByteArray> entry;
    int clears = 0;

    QCoro::Task<std::optional<SavedSession>> read() override
    {
        if (!entry)
            co_return std::nullopt;
        co_return SavedSession::fromJson(*entry);
    }
    QCoro::Task<> write(SavedSession session) override
    {
        entry = session.toJson();
        co_return;
    }
    QCoro::Task<> clear() override
    {
        entry.reset();
        ++clears;
        co_return;
    }
};
