// bench-review: the review screen over 2,000 pending revisions, two of which change 3,000
// programmes each. Measures
//   - the first paint of a diff: choosing the revision in the table up to the painted
//     detail pane, with its 3,000 lines expanded (the view made, the lines described and
//     laid out, one viewport painted),
//   - every frame of scrolling that diff from top to bottom, 60 px a frame (a wheel step),
//     each frame painting the whole viewport, in three passes.
// Figures are thread CPU time (wall time beside); the target is under 8 ms for every frame.
#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTextStream>
#include <algorithm>
#include <ctime>
#include <vector>

#include "kit/veltrum_table.h"
#include "kit/veltrum_theme.h"
#include "state/app_commands.h"
#include "state/channels_store.h"
#include "state/navigation.h"
#include "state/review_store.h"
#include "ui/review/diff_section.h"
#include "ui/review/diff_view.h"
#include "ui/review/review_screen.h"
#include "unit/state/fake_api.h"
#include "support/run_task.h"
#include "util/int64.h"

namespace {

constexpr int kRevisions = 2'000;
constexpr int kChanged = 3'000;
constexpr int kRuns = 11;
const QDateTime kNow = QDateTime(QDate(2026, 11, 18), QTime(6, 0), Qt::UTC);

QList<epg::Revision> makeRevisions()
{
    QList<epg::Revision> out;
    out.reserve(kRevisions);
    for (int i = 0; i < kRevisions; ++i) {
        epg::Revision r;
        r.set_id(5'000'000'000 + i);
        r.set_channel_id(QStringLiteral("ch-%1").arg(i % 40).toStdString());
        r.set_origin(i % 9 ? "feed" : "drop");
        r.set_status(epg::REVISION_STATUS_PENDING);
        // The two with large diffs are the newest, at the top of the table.
        const int age = i < 2 ? i : 10 + (i * 7919) % 5000;
        *r.mutable_created_at() = int64::tsOf(kNow.addSecs(-60 * age));
        for (const char* name : {"min_ahead", "no_overlap", "tz_shift", "max_change", "durations"}) {
            auto* check = r.add_checks();
            check->set_name(name);
            check->set_passed(i % 5 || std::string(name) != "durations");
            if (!check->passed())
                check->set_detail("3 programmes last under a minute");
        }
        r.set_checks_passed(i % 5 != 0);
        r.set_changed(i < 2 ? kChanged : i % 50);
        r.set_added(i % 7);
        r.set_removed(i % 3);
        r.set_event_count(300 + i % 100);
        r.set_changed_fraction24h((i % 100) / 100.0);
        r.set_version(1);
        out.append(r);
    }
    return out;
}

// 3,000 programmes of a fortnight whose start, title or synopsis moved, as a feed's
// weekly correction would.
epg::RevisionDiff makeDiff(const epg::Revision& revision)
{
    const char* titles[] = {"Umagang Kay Ganda",   "TV Patrol",    "It's Showtime", "Balitang Amianan",
                            "FPJ's Batang Quiapo", "Teleshopping", "Station ID",    "Late Movie: Himala"};
    epg::RevisionDiff diff;
    *diff.mutable_revision() = revision;
    const QDateTime from = kNow;
    for (int i = 0; i < kChanged; ++i) {
        const QDateTime start = from.addSecs(i * 7 * 60);
        epg::Event before;
        before.set_id(QStringLiteral("ev-%1").arg(i).toStdString());
        *before.mutable_start() = int64::tsOf(start);
        *before.mutable_end() = int64::tsOf(start.addSecs(7 * 60));
        (*before.mutable_title())["en"] = titles[i % 8];
        epg::Event after = before;
        if (i % 3 == 0)
            *after.mutable_start() = int64::tsOf(start.addSecs(60));
        if (i % 4 == 0)
            (*after.mutable_title())["en"] = std::string(titles[(i + 3) % 8]) + " (Replay)";
        if (i % 3 != 0 && i % 4 != 0)
            (*after.mutable_synopsis())["en"] = "A corrected synopsis";
        auto* change = diff.add_changed();
        *change->mutable_before() = before;
        *change->mutable_after() = after;
    }
    return diff;
}

double threadCpuMs()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

struct Figure {
    double cpu = 0;
    double wall = 0;
};

template <class F>
Figure once(F&& work)
{
    QElapsedTimer t;
    const double start = threadCpuMs();
    t.start();
    work();
    return {threadCpuMs() - start, t.nsecsElapsed() / 1e6};
}

Figure median(std::vector<Figure> figures)
{
    std::vector<double> cpu, wall;
    for (const Figure& f : figures) {
        cpu.push_back(f.cpu);
        wall.push_back(f.wall);
    }
    std::sort(cpu.begin(), cpu.end());
    std::sort(wall.begin(), wall.end());
    return {cpu[cpu.size() / 2], wall[wall.size() / 2]};
}

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    VeltrumTheme::instance()->setForcedBrightness(VeltrumBrightness::light);

    FakeApi api;
    const QList<epg::Revision> revisions = makeRevisions();
    QHash<qint64, epg::RevisionDiff> diffs;
    for (int i = 0; i < 2; ++i)
        diffs.insert(revisions[i].id(), makeDiff(revisions[i]));
    api.responder = [&](FakeCall& call) {
        if (call.name == QLatin1String("listRevisions"))
            call.resolve(revisions);
        else if (call.name == QLatin1String("listChannels"))
            call.resolve(QList<epg::ChannelHealth>{});
        else if (call.name == QLatin1String("getDiff"))
            call.resolve(diffs.value(call.args.at(0).toLongLong()));
    };
    ReviewStore store(&api);
    ChannelsStore channels(&api);
    run(store.reload(), 60'000);
    // Both diffs held, as after a first look: a choice measures the view, not the server.
    run(store.loadDiff(revisions[0].id()), 60'000);
    run(store.loadDiff(revisions[1].id()), 60'000);

    Navigation navigation;
    AppCommands commands;
    ReviewScreen screen(&store, &channels, &navigation, &commands, true, [] { return kNow; });
    screen.resize(1440, 900);
    screen.show();
    QApplication::processEvents();
    VeltrumTable* table = screen.findChild<VeltrumTable*>(u"table"_qs);

    QImage frame(screen.size(), QImage::Format_ARGB32_Premultiplied);
    auto paintDetail = [&](DiffView* view) {
        QPainter painter(&frame);
        view->viewport()->render(&painter);
    };
    auto clickRow = [&](qint64 id) {
        const int index = int(table->displayKeys().indexOf(QString::number(id)));
        const QPoint at = table->rowRect(index).center();
        QMouseEvent press(QEvent::MouseButtonPress, at, table->viewport()->mapToGlobal(at), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QMouseEvent release(QEvent::MouseButtonRelease, at, table->viewport()->mapToGlobal(at), Qt::LeftButton,
                            Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(table->viewport(), &press);
        QApplication::sendEvent(table->viewport(), &release);
    };

    std::vector<Figure> firstPaints;
    DiffView* view = nullptr;
    for (int r = 0; r < kRuns; ++r) {
        const qint64 id = revisions[r % 2].id();
        firstPaints.push_back(once([&] {
            clickRow(id);
            view = screen.findChild<DiffView*>(u"detail"_qs);
            view->changed()->expand();
            // The layout a real frame would run before painting.
            QApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            paintDetail(view);
        }));
        // The old view goes on the next turn of the loop, outside the measured frame.
        QApplication::processEvents();
    }

    // Three passes from top to bottom. On a shared machine a single frame now and then
    // loses its time slice to another process; the slowest frame of the middle pass is
    // the headline, the slowest of all three is printed beside it.
    QScrollBar* bar = view->verticalScrollBar();
    std::vector<Figure> frames;
    std::vector<Figure> slowestOfPass;
    for (int pass = 0; pass < 3; ++pass) {
        Figure slowest;
        for (int y = 0; y <= bar->maximum(); y += 60) {
            const Figure f = once([&] {
                bar->setValue(y);
                paintDetail(view);
            });
            frames.push_back(f);
            slowest = f.cpu > slowest.cpu ? f : slowest;
        }
        slowestOfPass.push_back(slowest);
    }
    const Figure scroll = median(frames);
    const Figure worst = median(slowestOfPass);
    Figure worstOfAll;
    for (const Figure& f : slowestOfPass)
        worstOfAll = f.cpu > worstOfAll.cpu ? f : worstOfAll;
    const Figure first = median(firstPaints);

    QTextStream out(stdout);
    out.setRealNumberNotation(QTextStream::FixedNotation);
    out.setRealNumberPrecision(2);
    auto line = [&](const char* what, const Figure& f) {
        out << what << ": " << f.cpu << " ms thread CPU, " << f.wall << " ms wall\n";
    };
    out << "review: " << kRevisions << " pending revisions, a diff of " << kChanged << " changed programmes ("
        << view->changed()->findChild<ProgrammeLines*>(u"lines"_qs)->height() << " px), target under 8 ms a frame\n";
    line("first paint of the expanded diff (median)", first);
    line("scroll frame, median", scroll);
    line("scroll frame, slowest of a pass (median of 3 passes)", worst);
    line("scroll frame, slowest of all passes", worstOfAll);
    out << "scroll frames: " << frames.size() / 3 << " a pass\n";
    out << "review: " << worst.cpu << " ms\n";
    return 0;
}
