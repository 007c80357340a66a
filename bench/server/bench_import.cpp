// Preview and commit of a 100,000-line schedule file through the server's import code and
// SQLite storage, in process (no network): time, rows per second and peak memory.
#include <sys/resource.h>
#include <unistd.h>

#include <QDate>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

#include "guide/change.h"
#include "imports/import_desk.h"
#include "storage/sqlite_storage.h"

namespace epg = veltrum::epg::v1;
using namespace tavrel::server;

namespace {

// Also the yardstick for success: main wants this many good lines from the preview and this many
// programmes from the commit.
constexpr int kLines = 100000;
constexpr int kChannels = 20;

class NoSink : public ChangeSink {
public:
    void publish(const std::vector<Change>&) override {}
};

// Half-hour programmes, one channel after another, a few hundred days each. Short titles
// keep the file under the server's 4 MiB limit for one file.
std::string makeFile()
{
    std::string out = "channel_id,date,start,duration,title,genre\n";
    // The longest line, such as "ch-19,2027-04-15,03:30,30,P99999,news", takes 38 bytes with its
    // newline, so 40 a line leaves room for the header and the string does not grow while it is
    // filled.
    out.reserve(size_t(kLines) * 40);
    const QDate first(2027, 1, 1);
    for (int i = 0; i < kLines; ++i) {
        const int channel = i % kChannels, slot = i / kChannels;
        const QDate day = first.addDays(slot / 48);
        char line[96];
        std::snprintf(line, sizeof line, "ch-%02d,%s,%02d:%02d,30,P%d,news\n", channel,
                      day.toString(Qt::ISODate).toLatin1().constData(), slot % 48 / 2, slot % 2 * 30, i);
        out += line;
    }
    return out;
}

double peakMiB()
{
    rusage usage{};
    // Linux reports ru_maxrss in KiB. It is a high-water mark that never falls, so each later
    // reading includes the earlier peaks.
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0;
}

template <class F>
double timedMs(F&& f)
{
    const auto start = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

int main()
{
    const auto dir = std::filesystem::temp_directory_path() / ("bench-import-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    int status = 0;
    {
        SqliteStorage storage((dir / "bench.sqlite").string());
        // The ids must be formatted as in makeFile, so that every line of the file names a stored
        // channel.
        storage.write([](Transaction& tx) {
            for (int c = 0; c < kChannels; ++c) {
                char id[8];
                std::snprintf(id, sizeof id, "ch-%02d", c);
                ChannelRecord r;
                r.id = id;
                r.name = id;
                tx.putChannel(r);
            }
        });
        NoSink sink;
        ImportDesk desk(storage, sink);
        Caller caller;
        caller.user = "bench";
        const std::string file = makeFile();
        std::printf("file: %zu bytes, %d lines, %d channels\n", file.size(), kLines, kChannels);
        const double before = peakMiB();

        try {
            epg::ImportPreview preview;
            const double previewMs = timedMs([&] { preview = desk.preview("bench.csv", file); });
            if (preview.good() != kLines || !preview.committable()) {
                std::printf("the preview found %d bad lines\n", preview.bad());
                status = 1;
            }
            const double afterPreview = peakMiB();
            epg::ImportBatch batch;
            // The commit gets the same text and the hash from the preview, so the preview has to
            // run first.
            const double commitMs =
                timedMs([&] { batch = desk.commit(caller, "bench.csv", file, preview.sha256(), 0); });
            if (batch.event_count() != kLines) {
                std::printf("the commit stored %d of %d programmes\n", batch.event_count(), kLines);
                status = 1;
            }
            const double afterCommit = peakMiB();
            std::printf("peak memory: %.0f MiB before, %.0f MiB after the preview, %.0f MiB after the commit\n", before,
                        afterPreview, afterCommit);
            // Lines per millisecond times 1000: 2,000 ms would print 50,000 lines/s.
            std::printf("commit: %.0f ms (%.0f lines/s)\n", commitMs, kLines / commitMs * 1000);
            std::printf("preview: %.0f ms (%.0f lines/s)\n", previewMs, kLines / previewMs * 1000);
            std::printf("import preview: %.0f ms\n", previewMs);
        } catch (const std::exception& e) {
            // A failure only sets the exit status, so the directory is still removed.
            std::printf("the import failed: %s\n", e.what());
            status = 1;
        }
    }
    std::filesystem::remove_all(dir);
    return status;
}
