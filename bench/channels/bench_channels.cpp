// bench-channels: the channels screen over a store of 20,000 channels. Measures a keystroke
// in the search field up to the repainted table (store filter, table rebuild and sort,
// one viewport painted), and a re-sort by a header click up to the repainted table. Each
// figure is the median thread CPU time (and wall time) of several runs; the target is
// under 8 ms each.
#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QTextStream>
#include <algorithm>
#include <ctime>
#include <vector>

#include "kit/veltrum_line_edit.h"
#include "kit/veltrum_search_field.h"
#include "kit/veltrum_table.h"
#include "kit/veltrum_theme.h"
#include "state/app_commands.h"
#include "state/channels_store.h"
#include "state/navigation.h"
#include "ui/channels/channels_screen.h"
#include "unit/state/fake_api.h"
#include "support/run_task.h"

namespace {

constexpr int kChannels = 20'000;
constexpr int kRuns = 21;

QList<epg::ChannelHealth> makeChannels()
{
    const QStringList names = {"Tavrel One", "News", "Kids", "Sports", "Cinema", "Music", "Docs", "Weather", "Shop"};
    QList<epg::ChannelHealth> out;
    out.reserve(kChannels);
    for (int i = 0; i < kChannels; ++i) {
        // A scrambled order so that sorting has work to do.
        const int n = int((quint64(i) * 7919) % kChannels);
        epg::ChannelHealth c;
        c.set_id(QStringLiteral("ch-%1").arg(i).toStdString());
        c.set_name((names[n % names.size()] + QStringLiteral(" %1").arg(n)).toStdString());
        c.set_mode(epg::ChannelMode(1 + n % 3));
        c.set_source_state(epg::SourceState(1 + n % 5));
        c.set_hours_covered_now((n % 400) / 3.0);
        c.set_hours_covered24h(std::min(24.0, (n % 400) / 3.0));
        c.set_hours_covered7d((n % 1700) / 10.0);
        c.mutable_last_fetch_at()->set_seconds(1'790'000'000 - n * 60);
        if (n % 13 == 0)
            c.set_last_error("feed answered 503");
        c.set_pending_revisions(n % 7 == 0 ? n % 4 : 0);
        c.set_version(1);
        out.append(c);
    }
    return out;
}

// CPU time of this thread: on the shared build machines other processes would otherwise
// add their share to every figure. On an idle machine it equals the wall time.
double threadCpuMs()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

// Median thread CPU time and median wall time of kRuns runs, in milliseconds.
struct Figure {
    double cpu = 0;
    double wall = 0;
};

template <class F>
Figure measure(F&& run)
{
    std::vector<double> cpu;
    std::vector<double> wall;
    for (int r = 0; r < kRuns; ++r) {
        QElapsedTimer t;
        const double start = threadCpuMs();
        t.start();
        run(r);
        wall.push_back(t.nsecsElapsed() / 1e6);
        cpu.push_back(threadCpuMs() - start);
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
    const QList<epg::ChannelHealth> channels = makeChannels();
    api.responder = [&](FakeCall& call) {
        if (call.name == QLatin1String("listChannels"))
            call.resolve(channels);
    };
    ChannelsStore store(&api);
    run(store.reload(), 60'000);

    Navigation navigation;
    AppCommands commands;
    ChannelsScreen screen(&store, &navigation, &commands, true);
    screen.resize(1440, 900);
    screen.show();
    QApplication::processEvents();
    VeltrumTable* table = screen.findChild<VeltrumTable*>(u"table"_qs);
    QImage frame(table->viewport()->size(), QImage::Format_ARGB32_Premultiplied);
    auto repaint = [&] {
        QPainter painter(&frame);
        table->viewport()->render(&painter);
    };

    // Typing "news 1" and deleting it again, one key per run: every keystroke filters
    // the 20,000 channels, rebuilds and sorts the table and paints it.
    QLineEdit* editor = screen.findChild<VeltrumSearchField*>(u"search"_qs)->editor();
    const QString word = QStringLiteral("news 1");
    int typed = 0;
    bool adding = true;
    const Figure keystroke = measure([&](int) {
        if (adding) {
            const QString ch = word.mid(typed, 1);
            QKeyEvent press(QEvent::KeyPress, ch == QLatin1String(" ") ? Qt::Key_Space : Qt::Key_A, Qt::NoModifier, ch);
            QApplication::sendEvent(editor, &press);
            adding = ++typed < word.size();
        } else {
            QKeyEvent press(QEvent::KeyPress, Qt::Key_Backspace, Qt::NoModifier);
            QApplication::sendEvent(editor, &press);
            adding = --typed == 0;
        }
        repaint();
    });
    // The widest keystroke: the first letter, from all 20,000 rows to those containing it.
    editor->clear();
    store.setFilters(std::nullopt, QString());
    const Figure firstKey = measure([&](int r) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, r % 2 ? QStringLiteral("n") : QString());
        QKeyEvent back(QEvent::KeyPress, Qt::Key_Backspace, Qt::NoModifier);
        QApplication::sendEvent(editor, r % 2 ? static_cast<QEvent*>(&press) : static_cast<QEvent*>(&back));
        repaint();
    });
    editor->clear();
    store.setFilters(std::nullopt, QString());

    // A header click on another column re-sorts all 20,000 rows.
    const QStringList columns = {"name", "mode", "source", "now", "h24", "d7", "fetch", "error", "pending"};
    const QStringList order = {"now", "name", "fetch", "error", "d7", "pending"};
    const Figure resort = measure([&](int r) {
        const int column = int(columns.indexOf(order[r % order.size()]));
        const QPoint at = table->headerTitleRect(column).center().toPoint();
        QMouseEvent click(QEvent::MouseButtonRelease, at, table->header()->mapToGlobal(at), Qt::LeftButton,
                          Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(table->header(), &click);
        repaint();
    });

    // What a load adds for the table: the light rows of 20,000 channels, made afresh, and
    // on a reload that keeps every name (the usual change event) with one new error.
    const Figure rows = measure([&](int) { ChannelsStore::Snapshot::of(channels); });
    const auto previous = ChannelsStore::Snapshot::of(channels);
    QList<epg::ChannelHealth> changed = channels;
    changed[kChannels / 2].set_last_error("feed answered 404");
    const Figure reloadRows = measure([&](int) { ChannelsStore::Snapshot::of(changed, previous.get()); });

    // The share of every figure above that is painting one viewport, the table unchanged.
    const Figure paint = measure([&](int) { repaint(); });

    QTextStream out(stdout);
    out.setRealNumberNotation(QTextStream::FixedNotation);
    out.setRealNumberPrecision(2);
    auto line = [&](const char* what, const Figure& f) {
        out << what << ": " << f.cpu << " ms thread CPU, " << f.wall << " ms wall\n";
    };
    out << "channels: " << kChannels << ", median of " << kRuns << " runs, target under 8 ms each\n";
    line("search keystroke to repainted table", keystroke);
    line("first letter (all rows in play)", firstKey);
    line("re-sort by a header click", resort);
    line("of which painting the viewport", paint);
    line("rows made on a first load", rows);
    line("rows made on a reload that keeps the names", reloadRows);
    // The headline figure is the slowest of the three, in thread CPU time.
    out << "channels: " << std::max({keystroke.cpu, firstKey.cpu, resort.cpu}) << " ms\n";
    return 0;
}
