#include "api/call_observer.h"

#include <atomic>

namespace {

// Written on the UI thread; the channel hooks on gRPC threads only ask whether anyone listens.
std::atomic<CallObserver*> g_observer{nullptr};

}  // namespace

void CallObserver::install(CallObserver* observer)
{
    g_observer.store(observer);
}

CallObserver* CallObserver::installed()
{
    return g_observer.load();
}
