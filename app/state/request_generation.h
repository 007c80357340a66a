#pragma once

#include <QtGlobal>

// Numbers the requests of one kind, so that an answer that arrives after a newer request
// started is known as stale: the caller keeps the number `start` gave and drops what comes
// back unless `isLatest` still holds for it.
class RequestGeneration {
public:
    quint64 start() { return ++m_latest; }
    quint64 latest() const { return m_latest; }
    bool isLatest(quint64 generation) const { return generation == m_latest; }

private:
    quint64 m_latest = 0;
};
