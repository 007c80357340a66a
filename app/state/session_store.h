#pragma once

#include <optional>

#include <qcoro/qcorotask.h>

#include "state/saved_session.h"

// Where the signed-in session is remembered. None of the operations fail: storage
// trouble means the session is simply not remembered.
class SessionStore {
public:
    virtual ~SessionStore() = default;
    virtual QCoro::Task<std::optional<SavedSession>> read() = 0;
    // True when the session was stored.
    virtual QCoro::Task<bool> write(SavedSession session) = 0;
    virtual QCoro::Task<> clear() = 0;
};
