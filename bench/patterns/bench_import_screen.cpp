// bench-import-screen: the import screen with a CSV file of 100,000 programmes, over the
// fake server in this process. Measures the longest time the event loop was blocked
// (a 1 ms precise timer's longest gap between ticks, less its interval) in two phases:
// from choosing the file to the shown check result with the server's preview of every
// row, and scrolling the preview table from top to bottom and back, with the switch to
// rows with problems in between. The target is no block over 50 ms.
#include <QApplication>
#include <QElapsedTimer>
#include <QScrollBar>
#include <QTimer>
#include <cstdio>
#include <ctime>

#include "kit/veltrum_switch.h"
#include "kit/veltrum_table.h"
#include "state/import_store.h"
#include "state/workspace_scope.h"
#include "ui/import/import_screen.h"
#include "ui/patterns/section_harness.h"

namespace {

constexpr int kRows = 100'000;

// 100,000 rows of a few channels over some weeks: 3.4 MB, under the 4 MiB limit.
QByteArray makeCsv()
{
    QByteArray csv = "channel_id,date,start,duration,title\n";
    csv.reserve(kRows * 36);
    for (int i = 0; i < kRows; ++i) {
        const int day = 1 + (i / 48) % 28;
        const int slot = i % 48;
        csv += "tv" + QByteArray::number(1 + i % 7) + ",2026-11-" + (day < 10 ? "0" : "") + QByteArray::number(day)
               + "," + (slot / 2 < 10 ? "0" : "") + QByteArray::number(slot / 2) + (slot % 2 ? ":30" : ":00")
               + ",30,Programme " + QByteArray::number(i) + "\n";
    }
    return csv;
}

// What the server answers for that file: every row, one in a hundred with an error.
epg::ImportPreview makePreview()
{
    epg::ImportPreview p;
    p.set_file_name("week.csv");
    p.set_sha256("0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef");
    p.mutable_rows()->Reserve(kRows);
    for (int i = 0; i < kRows; ++i) {
        epg::ImportRow* row = p.add_rows();
        row->set_line(i + 2);
        epg::Event* e = row->mutable_event();
        e->set_channel_id("tv" + std::to_string(1 + i % 7));
        e->mutable_start()->set_seconds(1'795'000'000 + qint64(i) * 1800);
        e->mutable_end()->set_seconds(1'795'000'000 + qint64(i) * 1800 + 1800);
        (*e->mutable_title())["en"] = "Programme " + std::to_string(i);
        if (i % 100 == 7)
            row->set_error("Line " + std::to_string(i + 2) + ": the start is not a time.");
    }
    p.set_good(kRows - kRows / 100);
    p.set_bad(kRows / 100);
    return p;
}

// CPU time the calling thread has used, in nanoseconds.
qint64 threadCpuNs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return qint64(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

// The longest gap between ticks of a 1 ms timer while `work` runs to `done`, and how much
// of that gap the UI thread spent on its CPU: on a loaded machine the rest is time the
// system gave to other processes, which no code of ours can shorten.
struct Block {
    double wallMs = 0;
    double cpuMs = 0;
};

template <class Work, class Done>
Block longestBlock(Work&& work, Done&& done)
{
    QElapsedTimer clock;
    clock.start();
    qint64 last = clock.nsecsElapsed();
    qint64 lastCpu = threadCpuNs();
    qint64 longest = 0;
    qint64 longestCpu = 0;
    const auto sample = [&] {
        const qint64 now = clock.nsecsElapsed();
        const qint64 cpu = threadCpuNs();
        if (now - last > longest) {
            longest = now - last;
            longestCpu = cpu - lastCpu;
        }
        last = now;
        lastCpu = cpu;
    };
    QTimer tick;
    tick.setTimerType(Qt::PreciseTimer);
    tick.setInterval(1);
    QObject::connect(&tick, &QTimer::timeout, sample);
    tick.start();
    work();
    while (!done())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    QCoreApplication::processEvents();
    sample();
    return {std::max(0.0, longest / 1e6 - 1.0), longestCpu / 1e6};
}

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    const QByteArray csv = makeCsv();
    SectionHarness h;
    epg::ImportPreview answer = makePreview();
    bool previewAsked = false;
    h.calls = [&](FakeCall& call) {
        if (call.name == QLatin1String("listBatches")) {
            call.resolve(QList<epg::ImportBatch>{});
            return true;
        }
        if (call.name == QLatin1String("importPreview")) {
            previewAsked = true;
            // The answer arrives from the event loop, as a network reply would.
            auto pending = h.api()->next(QStringLiteral("importPreview"));
            QTimer::singleShot(0, [&answer, pending] { pending->resolve(std::move(answer)); });
            return true;
        }
        return false;
    };
    auto screen = h.show<ImportScreen>(Section::import);
    if (!screen) {
        std::printf("the import screen did not open\n");
        return 1;
    }
    ImportStore* store = h.app->context().stores->imports();
    auto table = screen->findChild<VeltrumTable*>(u"table"_qs);
    auto onlyProblems = screen->findChild<VeltrumSwitch*>(u"onlyProblems"_qs);
    std::printf("file: %lld bytes, %d programmes\n", static_cast<long long>(csv.size()), kRows);

    h.fileService->picks.push_back(PickedFile{QStringLiteral("week.csv"), csv});
    const Block choose =
        longestBlock([&] { screen->chooseFile(); },
                     [&] { return previewAsked && store->preview() && table->displayKeys().size() == kRows; });
    std::printf("choose to shown check and preview: longest block %.1f ms, %.1f ms of it on the UI thread's CPU\n",
                choose.wallMs, choose.cpuMs);

    QScrollBar* bar = table->verticalScrollBar();
    const Block scroll = longestBlock(
        [&] {
            const int step = std::max(1, bar->maximum() / 200);
            for (int v = 0; v <= bar->maximum(); v += step) {
                bar->setValue(v);
                table->viewport()->repaint();
                QCoreApplication::processEvents();
            }
            QTest::mouseClick(onlyProblems, Qt::LeftButton);
            QCoreApplication::processEvents();
            QTest::mouseClick(onlyProblems, Qt::LeftButton);
            for (int v = bar->maximum(); v >= 0; v -= step) {
                bar->setValue(v);
                table->viewport()->repaint();
                QCoreApplication::processEvents();
            }
        },
        [] { return true; });
    std::printf("scrolling the preview table, and rows with problems on and off: longest block %.1f ms, %.1f ms of it "
                "on the UI thread's CPU\n",
                scroll.wallMs, scroll.cpuMs);
    std::printf("import-screen: %.1f ms\n", std::max(choose.wallMs, scroll.wallMs));
    return 0;
}
