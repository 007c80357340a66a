#pragma once

#include <QByteArray>
#include <QMultiMap>

// Response metadata of one call, keys in lower case as on the wire.
using CallMetadata = QMultiMap<QByteArray, QByteArray>;

// Watches the response metadata of every call on every channel (the updater reads its
// hints there). At most one is installed per process; it is called on the UI thread.
class CallObserver {
public:
    enum class Part {
        Headers,  // the response headers, when they arrive (empty if none came)
        Trailers,  // the trailers plus "grpc-status" and "grpc-message", also for failed calls
    };

    virtual ~CallObserver() = default;
    virtual void observeCall(Part part, const CallMetadata& metadata) = 0;

    // Installs `observer` (nullptr removes it). UI thread only; the caller keeps it alive
    // until it removes it again.
    static void install(CallObserver* observer);
    static CallObserver* installed();
};
