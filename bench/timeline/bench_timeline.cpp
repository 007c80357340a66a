// bench-timeline: the week grid with 3,000 programmes in four overlapping layers and some
// gaps, in a 1400 × 900 window. Measures
//   - a full repaint of the visible grid (what an expose or an overlay fading in over it costs),
//   - cold full paints, where the columns paint every block again: the first show of a new
//     grid (every title laid out), a resize (every title laid out again for the new width)
//     and a change of light and dark (same text, new colours),
//   - taking the schedule again after one programme changed (what a live update does)
//     followed by a repaint of the whole grid.
// Each figure is the median of several runs, in thread CPU time and wall time. Target:
// under 8 ms for the repaint and for the repaint after one change.
#include <time.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QTextStream>
#include <algorithm>
#include <vector>

#include "api/wire.h"
#include "kit/veltrum_theme.h"
#include "ui/timeline/timeline_grid.h"
#include "util/int64.h"
#include "util/manila.h"

namespace {

constexpr int kProgrammes = 3'000;
constexpr int kRuns = 25;

struct Schedule {
    QList<epg::Event> events;
    QList<epg::Gap> gaps;
};

Schedule makeSchedule(const QDateTime& monday)
{
    const epg::Layer layers[] = {epg::LAYER_FEED, epg::LAYER_WEEKLY, epg::LAYER_CSV, epg::LAYER_OVERRIDE};
    const QStringList titles = {"Morning News",    "Cartoon Hour", "Teleserye: Mga Anak ng Dagat",
                                "Basketball Live", "Weather",      "Cooking with Lola",
                                "Late Movie",      "Station ID"};
    Schedule s;
    // Each layer runs back to back through the week with its own rhythm, so the layers
    // overlap one another the way feed, patterns, imports and hand edits do.
    const int perLayer = kProgrammes / 4;
    const qint64 week = 7 * 24 * 3600;
    for (int l = 0; l < 4; ++l) {
        const qint64 step = week / perLayer;
        for (int i = 0; i < perLayer; ++i) {
            epg::Event e;
            e.set_id(QStringLiteral("ev-%1-%2").arg(l).arg(i).toStdString());
            e.set_channel_id("tv1");
            e.set_layer(layers[l]);
            const qint64 start = i * step + l * 97;
            const qint64 length = step - 60 + ((i * 7 + l) % 5) * 120;
            *e.mutable_start() = int64::tsOf(monday.addSecs(start));
            *e.mutable_end() = int64::tsOf(monday.addSecs(start + length));
            (*e.mutable_title())["en"] = titles[(i + l) % titles.size()].toStdString();
            e.set_locked(l == 3 && i % 3 == 0);
            e.set_conflict(l == 3 && i % 40 == 0);
            s.events.append(e);
        }
    }
    for (int d = 0; d < 7; ++d) {
        epg::Gap g;
        *g.mutable_start() = int64::tsOf(monday.addSecs(d * 24 * 3600 + 3 * 3600));
        *g.mutable_end() = int64::tsOf(monday.addSecs(d * 24 * 3600 + 4 * 3600));
        s.gaps.append(g);
    }
    return s;
}

double threadCpuMs()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

struct Figure {
    double cpu;
    double wall;
};

template <class F>
Figure median(F&& run)
{
    std::vector<double> cpu;
    std::vector<double> wall;
    for (int r = 0; r < kRuns; ++r) {
        QElapsedTimer t;
        t.start();
        const double before = threadCpuMs();
        run(r);
        cpu.push_back(threadCpuMs() - before);
        wall.push_back(t.nsecsElapsed() / 1e6);
    }
    std::sort(cpu.begin(), cpu.end());
    std::sort(wall.begin(), wall.end());
    return {cpu[cpu.size() / 2], wall[wall.size() / 2]};
}

QString ms(double v)
{
    return QString::number(v, 'f', 2) + QStringLiteral(" ms");
}

}  // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    VeltrumTheme::instance()->setForcedBrightness(VeltrumBrightness::light);

    const QDateTime monday = *manila::parseManilaDateTime(QStringLiteral("2026-11-16 00:00"));
    const QDateTime now = monday.addSecs(2 * 24 * 3600 + 10 * 3600);
    Schedule s = makeSchedule(monday);

    TimelineGrid grid(monday, 7, now);
    grid.setContent(s.events, s.gaps, now, QString());
    grid.resize(1400, 900);
    grid.show();
    app.processEvents();
    QImage image(grid.size(), QImage::Format_ARGB32_Premultiplied);

    grid.render(&image);

    const Figure full = median([&](int) { grid.render(&image); });
    const Figure firstShow = median([&](int) {
        // Moving to another week makes a new grid.
        TimelineGrid fresh(monday, 7, now);
        fresh.setContent(s.events, s.gaps, now, QString());
        fresh.resize(1400, 900);
        fresh.show();
        fresh.render(&image);
    });
    QImage narrower(QSize(1400, 900), QImage::Format_ARGB32_Premultiplied);
    const Figure resized = median([&](int r) {
        // Every column's width changes, so every title is cut to the new width.
        grid.resize(r % 2 ? 1400 : 1372, 900);
        grid.render(&narrower);
    });
    grid.resize(1400, 900);
    grid.render(&image);
    const Figure theme = median([&](int r) {
        // Switching between light and dark makes every column paint itself anew.
        VeltrumTheme::instance()->setForcedBrightness(r % 2 ? VeltrumBrightness::light : VeltrumBrightness::dark);
        grid.render(&image);
    });
    VeltrumTheme::instance()->setForcedBrightness(VeltrumBrightness::light);
    grid.render(&image);
    const Figure change = median([&](int r) {
        // A live update brings the whole window again with one programme changed.
        (*s.events[(r * 131) % s.events.size()].mutable_title())["en"] =
            QStringLiteral("Changed %1").arg(r).toStdString();
        grid.setContent(s.events, s.gaps, now, QString());
        grid.render(&image);
    });

    QTextStream out(stdout);
    out << "week grid, " << s.events.size() << " programmes, " << s.gaps.size() << " gaps, 1400 x 900, median of "
        << kRuns << " runs (thread CPU / wall)\n";
    out << "timeline full repaint: " << ms(full.cpu) << " / " << ms(full.wall) << "\n";
    out << "timeline cold paint, first show of a new grid: " << ms(firstShow.cpu) << " / " << ms(firstShow.wall)
        << "\n";
    out << "timeline cold paint after a resize: " << ms(resized.cpu) << " / " << ms(resized.wall) << "\n";
    out << "timeline cold paint after light and dark switched: " << ms(theme.cpu) << " / " << ms(theme.wall) << "\n";
    out << "timeline repaint after one change: " << ms(change.cpu) << " / " << ms(change.wall) << "\n";
    out << "timeline: " << QString::number(std::max(full.cpu, change.cpu), 'f', 2) << " ms\n";
    return 0;
}
