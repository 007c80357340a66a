// bench-feeds: a 14-day XMLTV feed of 200 channels (about 60,000 programmes) read, diffed
// against each channel's current feed layer and checked, as a fetch does. Prints the time
// (median of runs), the peak memory of one run in a fresh process, and the ratio to
// Python's xml.etree.ElementTree parsing the same file in the same run.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "feeds/feed_writer.h"
#include "feeds/xmltv_reader.h"
#include "guide/feed_diff.h"
#include "guide/revision_checks.h"

namespace epg = veltrum::epg::v1;
using namespace tavrel::server;

namespace {

constexpr int kChannels = 200;
constexpr int64_t kHour = 3600;
constexpr int64_t kStart = 1797379200;  // 2026-12-16 00:00 Manila
constexpr int kLengths[] = {30, 60, 60, 90, 30, 60, 45, 75};

// Channel `c`'s two weeks; `variant` 1 retitles every 20th programme, as a new feed would.
std::vector<epg::Event> programmes(int c, int variant)
{
    std::vector<epg::Event> out;
    int64_t t = kStart;
    for (int i = 0; t < kStart + 14 * 24 * kHour; ++i) {
        epg::Event e;
        e.mutable_start()->set_seconds(t);
        t += kLengths[(c + i) % 8] * 60;
        e.mutable_end()->set_seconds(t);
        std::string title = "Programme " + std::to_string((c * 7 + i) % 97);
        if (variant && i % 20 == 0)
            title += " (new)";
        (*e.mutable_title())["en"] = title;
        (*e.mutable_title())["tl"] = "Palabas " + std::to_string((c * 7 + i) % 97);
        (*e.mutable_synopsis())["en"] = "Episode " + std::to_string(i) + " of a programme about island life and food.";
        e.set_genre(i % 3 ? "drama" : "news");
        e.set_rating("G");
        e.set_season(1 + i % 4);
        e.set_episode(1 + i % 30);
        out.push_back(std::move(e));
    }
    return out;
}

std::string makeFeed(size_t* count)
{
    Feed feed;
    for (int c = 0; c < kChannels; ++c) {
        const std::string id = "ch" + std::to_string(c);
        feed.channels.push_back({id, "Channel " + std::to_string(c)});
        for (const auto& e : programmes(c, 1))
            feed.programmes.push_back({id, e});
    }
    *count = feed.programmes.size();
    return writeXmltv(feed);
}

// The file in a buffer of its exact size, as a download of known length arrives.
std::string readAll(const std::string& path)
{
    std::string s(std::filesystem::file_size(path), '\0');
    std::ifstream(path, std::ios::binary).read(s.data(), std::streamsize(s.size()));
    return s;
}

// What a fetch of every channel does after the download: read, then per channel diff and
// check. Returns the number of changed programmes and failed checks, so nothing is
// optimised away.
size_t fetchWork(const std::string& path)
{
    const Feed feed = readXmltv(readAll(path));
    size_t changed = 0;
    const auto byChannel = feed.byChannel();
    for (const auto& [id, list] : byChannel) {
        std::vector<epg::Event> proposed;
        proposed.reserve(list.size());
        for (const FeedProgramme* p : list)
            proposed.push_back(p->event());
        auto current = programmes(std::stoi(id.substr(2)), 0);  // the stored feed layer
        const FeedDiff d = diffFeed(current, proposed, kStart);
        CheckInput in{std::move(proposed), std::move(current), id, d.changedFraction24h, kStart};
        changed += d.diff.changed_size();
        for (const auto& check : runChecks(in))
            changed += check.passed() ? 0 : 1;
    }
    return changed;
}

long kibOf(const char* field)
{
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind(field, 0) == 0)
            return std::atol(line.c_str() + std::strlen(field));
    return 0;
}

double ms(std::chrono::steady_clock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

const char* pythonScript = R"(
import sys, time
import xml.etree.ElementTree as ET
times = []
for _ in range(int(sys.argv[2])):
    t = time.perf_counter()
    root = ET.parse(sys.argv[1]).getroot()
    n = sum(1 for _ in root.iter('programme'))
    times.append((time.perf_counter() - t) * 1000)
    del root
times.sort()
print(times[len(times) // 2], n)
)";

}  // namespace

int main(int argc, char** argv)
{
    // The child measures one run's peak memory from a clean start.
    if (argc == 3 && std::string(argv[1]) == "--peak") {
        const long before = kibOf("VmHWM:");
        const size_t changed = fetchWork(argv[2]);
        std::printf("%ld %zu\n", kibOf("VmHWM:") - before, changed);
        return 0;
    }

    const auto dir = std::filesystem::temp_directory_path() / ("bench-feeds-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    const std::string path = (dir / "guide.xml").string();
    size_t count = 0;
    {
        const std::string document = makeFeed(&count);
        std::ofstream(path, std::ios::binary) << document;
    }
    const auto bytes = std::filesystem::file_size(path);
    std::printf("feed: %d channels, %zu programmes, %.1f MiB\n", kChannels, count, double(bytes) / (1 << 20));

    const int runs = 5;
    std::vector<double> times, parseTimes;
    size_t changed = 0;
    for (int i = 0; i < runs; ++i) {
        auto t = std::chrono::steady_clock::now();
        const Feed feed = readXmltv(readAll(path));
        parseTimes.push_back(ms(std::chrono::steady_clock::now() - t));
        t = std::chrono::steady_clock::now();
        changed = fetchWork(path);
        times.push_back(ms(std::chrono::steady_clock::now() - t));
    }
    std::sort(times.begin(), times.end());
    std::sort(parseTimes.begin(), parseTimes.end());
    const double work = times[runs / 2];
    std::printf("read alone: %.1f ms\n", parseTimes[runs / 2]);
    std::printf("read, diff and check: %.1f ms (%zu programmes changed)\n", work, changed);

    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    FILE* child = popen(("'" + self + "' --peak '" + path + "'").c_str(), "r");
    long peakKib = 0;
    if (!child || std::fscanf(child, "%ld", &peakKib) != 1) {
        std::printf("the memory run failed\n");
        return 1;
    }
    pclose(child);
    std::printf("peak memory of one run: %.1f MiB (%.2fx the file)\n", peakKib / 1024.0,
                peakKib * 1024.0 / double(bytes));

    setenv("BENCH_FEEDS_PY", pythonScript, 1);
    FILE* python = popen(("python3 -c \"$BENCH_FEEDS_PY\" '" + path + "' 3").c_str(), "r");
    double py = 0;
    size_t pyCount = 0;
    if (!python || std::fscanf(python, "%lf %zu", &py, &pyCount) != 2) {
        std::printf("python3 failed\n");
        return 1;
    }
    pclose(python);
    std::filesystem::remove_all(dir);
    std::printf("python ElementTree parse alone: %.1f ms, %zu programmes\n", py, pyCount);
    std::printf("feeds: %.1f ms (%.1fx python)\n", work, py / work);
    return 0;
}
