// bench-timeline: the week grid with 3,000 programmes in four overlapping layers and some
// gaps, in a 1400 × 900 window. Measures a full repaint of the visible grid, and taking
// the schedule again after one programme changed (what a live update does) followed by
// the repaint. Each figure is the median of several runs. Target: under 8 ms each.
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
    const QStringList titles = {"Morning News", "Cartoon Hour", "Teleserye: Mga Anak ng Dagat", "Basketball Live",
                                "Weather", "Cooking with Lola", "Late Movie", "Station ID"};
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

template <class F>
double medianMs(F&& run)
{
    std::vector<double> times;
    for (int r = 0; r < kRuns; ++r) {
        QElapsedTimer t;
        t.start();
        run(r);
        times.push_back(t.nsecsElapsed() / 1e6);
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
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

    const double full = medianMs([&](int) { grid.render(&image); });
    const double change = medianMs([&](int r) {
        // A live update brings the whole window again with one programme changed.
        (*s.events[(r * 131) % s.events.size()].mutable_title())["en"] = QStringLiteral("Changed %1").arg(r).toStdString();
        grid.setContent(s.events, s.gaps, now, QString());
        grid.render(&image);
    });

    QTextStream out(stdout);
    out << "week grid, " << s.events.size() << " programmes, " << s.gaps.size() << " gaps, 1400 x 900\n";
    out << "timeline full repaint: " << QString::number(full, 'f', 2) << " ms\n";
    out << "timeline repaint after one change: " << QString::number(change, 'f', 2) << " ms\n";
    out << "timeline: " << QString::number(std::max(full, change), 'f', 2) << " ms\n";
    return 0;
}
