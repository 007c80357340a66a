#pragma once

// A SessionStore that keeps the JSON text in memory, so tests can read what was written
// and plant entries the way a damaged store would hold them.

#include <chrono>
#include <optional>

#include <QByteArray>

#include <qcoro/qcorotimer.h>

#include "state/session_store.h"

class MemorySessionStore : public SessionStore {
public:
    std::optional<QByteArray> entry;
    int clears = 0;
    // While set, a write waits (a Secret Service waiting on a prompt); `writeFails` makes it
    // end as a service that refused.
    bool writeHeld = false;
    bool writeFails = false;

    QCoro::Task<std::optional<SavedSession>> read() override
    {
        if (!entry)
            co_return std::nullopt;
        co_return SavedSession::fromJson(*entry);
    }
    QCoro::Task<bool> write(SavedSession session) override
    {
        // Polled: awaiting QTimer::timeout through qCoro() binds its private-signal tag to a
        // null reference, which the sanitizer build reports.
        while (writeHeld)
            co_await QCoro::sleepFor(std::chrono::milliseconds(1));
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
