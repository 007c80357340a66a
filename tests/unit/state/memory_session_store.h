#pragma once

// A SessionStore that keeps the JSON text in memory, so tests can read what was written
// and plant entries the way a damaged store would hold them.

#include <optional>

#include <QByteArray>
#include <QTimer>

#include <qcoro/qcorosignal.h>

#include "state/session_store.h"

class MemorySessionStore : public SessionStore {
public:
    std::optional<QByteArray> entry;
    int clears = 0;
    // When set, a write lands only when the gate times out (a Secret Service waiting on a
    // prompt); `writeFails` makes it end as a service that refused.
    QTimer* writeGate = nullptr;
    bool writeFails = false;

    QCoro::Task<std::optional<SavedSession>> read() override
    {
        if (!entry)
            co_return std::nullopt;
        co_return SavedSession::fromJson(*entry);
    }
    QCoro::Task<bool> write(SavedSession session) override
    {
        if (writeGate)
            co_await qCoro(writeGate, &QTimer::timeout);
        if (writeFails)
            co_return false;
        entry = session.toJson();
        co_return true;
    }
    QCoro::Task<> clear() override
    {
        entry.reset();
        ++clears;
        co_return;
    }
};
