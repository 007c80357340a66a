// 10,000 change events of mixed types spread over one second into a workspace whose
// stores are open on a channel and loaded, over a fake API that answers every list at
// once. Prints the flushes, the reloads each store made, and the CPU time the UI thread
// spent.
#include <ctime>
#include <cstdio>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <QMap>

#include "state/audit_store.h"
#include "state/import_store.h"
#include "state/patterns_store.h"
#include "state/schedule_store.h"
#include "state/scout_store.h"
#include "state/sources_store.h"
#include "state/workspace.h"
#include "unit/state/fake_api.h"
#include "support/run_task.h"

namespace {

double threadCpuMs()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    auto api = std::make_unique<FakeApi>();
    FakeApi* fake = api.get();
    fake->responder = answerListsEmpty;
    Workspace ws(std::move(api), [] { return QDateTime::currentDateTimeUtc(); });
    run(ws.schedule()->setChannel("c1"));
    run(ws.sources()->setChannel("c1"));
    run(ws.patterns()->setChannel("c1"));
    run(ws.imports()->reloadBatches());
    run(ws.scout()->reloadRuns());
    run(ws.audit()->reload());
    ws.start();
    fake->calls.clear();

    const char* types[] = {"event", "channel", "revision", "batch", "pattern", "source", "proposal", "scout_run"};
    constexpr int events = 10000;
    constexpr int perMs = events / 1000;
    // The events come from a 1 ms timer, ten at a time, as a burst from the server would
    // arrive; between ticks the thread sleeps in the event loop, so the CPU time counted
    // is the work of taking the events and reloading the stores, not waiting.
    QEventLoop loop;
    QTimer tick;
    tick.setTimerType(Qt::PreciseTimer);
    tick.setInterval(1);
    QElapsedTimer clock;
    int sent = 0;
    qint64 burstMs = 0;
    QObject::connect(&tick, &QTimer::timeout, &loop, [&] {
        while (sent < events && sent < (clock.elapsed() + 1) * perMs) {
            epg::ChangeEvent e;
            e.set_kind(epg::CHANGE_EVENT_KIND_UPDATED);
            e.set_object_type(types[sent % 8]);
            emit fake->lastStream()->received(e);
            ++sent;
        }
        if (sent == events) {
            burstMs = clock.elapsed();
            tick.stop();
            // Long enough for the last window's flush.
            QTimer::singleShot(Workspace::flushDelayMs + 100, &loop, &QEventLoop::quit);
        }
    });
    const double cpuStart = threadCpuMs();
    clock.start();
    tick.start();
    loop.exec();
    const double cpuMs = threadCpuMs() - cpuStart;

    QMap<QString, int> perCall;
    for (const auto& c : fake->calls)
        ++perCall[c->name];
    // Only "scout_run" reloads the run list, once per flush.
    const int flushes = perCall.value("listScoutRuns");
    std::printf("events: %d over %lld ms\n", events, static_cast<long long>(burstMs));
    std::printf("flushes: %d\n", flushes);
    for (auto it = perCall.begin(); it != perCall.end(); ++it)
        std::printf("  %-14s %5d calls, %.1f per flush\n", qPrintable(it.key()), it.value(),
                    flushes ? double(it.value()) / flushes : 0.0);
    std::printf("watch: %.1f ms\n", cpuMs);
    return 0;
}
