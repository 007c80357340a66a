// bench-table: a VeltrumTable of 20,000 rows and 9 columns, shaped like the channels table,
// against a QTableView over a QStandardItemModel (filtered by a QSortFilterProxyModel)
// holding the same data, measured in the same run: sorting by a column, filtering and
// rebuilding, and painting one viewport. Each figure is the median thread CPU time of
// several runs.
#include "kit/veltrum_table.h"
#include "kit/veltrum_theme.h"

#include <QApplication>
#include <QHeaderView>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QSortFilterProxyModel>
#include <QStandardItemModel>
#include <QTableView>
#include <QTextStream>
#include <algorithm>
#include <ctime>
#include <vector>

namespace {

constexpr int kRows = 20'000;
// Odd, so the median is a real middle sample, and a multiple of five, so the five sort columns and
// the five needles are each used three times.
constexpr int kRuns = 15;

// One row as both tables receive it. The key is unique because it comes from the loop index, while
// number and events stay integers so that they can sort by value.
struct Channel {
    QString key;
    int number;
    QString name;
    QString callSign;
    QString zone;
    QString source;
    QString status;
    int events;
    QString updated;
    QString owner;
};

QList<Channel> makeChannels()
{
    const QStringList names = {"Tavrel One", "News", "Kids", "Sports", "Cinema", "Music", "Docs", "Weather", "Shop"};
    const QStringList zones = {"Asia/Manila", "UTC", "Asia/Tokyo"};
    QList<Channel> out;
    out.reserve(kRows);
    for (int i = 0; i < kRows; ++i) {
        // A scrambled order so that sorting has work to do.
        const int n = int((quint64(i) * 7919) % kRows);
        // 7919 shares no factor with 20,000, so n takes each value from 0 to 19,999 once; i = 3
        // gives 23,757 % 20,000 = 3757. The other fields derive from n, which makes the data the
        // same on every run.
        out.append({QString("ch-%1").arg(i), n, names[n % names.size()] + QString(" %1").arg(n),
                    QString("TVL%1").arg(n % 997), zones[n % zones.size()], QString("feed-%1").arg(n % 40),
                    n % 11 ? "Live" : "Stale", (n * 37) % 500, QString("2026-12-%1").arg(1 + n % 28, 2, 10, QChar('0')),
                    QString("operator%1").arg(n % 17)});
    }
    return out;
}

// CPU time of this thread: on the shared build machines other processes would otherwise
// add their share to every figure. On an idle machine it equals the wall time.
double threadCpuMs()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    // Seconds and nanoseconds both become milliseconds: 2 s and 500,000 ns give 2000.5. Only the
    // difference of two readings on the same thread means anything, and work done on other threads
    // is not counted.
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

// Calls `run` with the run's index, so that the caller can vary the input, and times the whole
// call. Sorting the samples and taking the middle one, times[7] of 15, keeps a single slow run
// from moving the figure.
template <class F>
double medianMs(F&& run)
{
    std::vector<double> times;
    for (int r = 0; r < kRuns; ++r) {
        const double start = threadCpuMs();
        run(r);
        times.push_back(threadCpuMs() - start);
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

// Describes the rows and the nine columns for the kit's table. The column order here is repeated
// by hand in main, in the list of column names, the model's values and the peer's column numbers,
// so a change must be made in all of them.
VeltrumTableRows<Channel> spec(QList<Channel> rows)
{
    VeltrumTableRows<Channel> s;
    s.rows = std::move(rows);
    s.rowKey = [](const Channel& c) { return c.key; };
    // Makes a cell function from a pointer to a field. The pointer is captured by value, so the
    // returned function stays valid after spec returns.
    auto text = [](QString Channel::*field) {
        return [field](const Channel& c, const VeltrumPalette&) { return VeltrumCell{c.*field}; };
    };
    // The matching sort key function. The two numeric columns don't use it: they hand over the
    // integer, since as text 10 would come before 9.
    auto key = [](QString Channel::*field) { return [field](const Channel& c) { return QVariant(c.*field); }; };
    s.columns = {{"number", "No.",
                  [](const Channel& c, const VeltrumPalette&) { return VeltrumCell{QString::number(c.number)}; },
                  [](const Channel& c) { return QVariant(c.number); }, 60, 1, Qt::AlignRight},
                 {"name", "Name", text(&Channel::name), key(&Channel::name), std::nullopt, 2},
                 {"callSign", "Call sign", text(&Channel::callSign), key(&Channel::callSign), 90},
                 {"zone", "Time zone", text(&Channel::zone), key(&Channel::zone), 110},
                 {"source", "Source", text(&Channel::source), key(&Channel::source), std::nullopt, 1},
                 {"status", "Status",
                  [](const Channel& c, const VeltrumPalette&) {
                      VeltrumCell cell{c.status};
                      cell.badge = c.status == "Live" ? VeltrumTone::success : VeltrumTone::warning;
                      return cell;
                  },
                  key(&Channel::status), 80},
                 {"events", "Events",
                  [](const Channel& c, const VeltrumPalette&) { return VeltrumCell{QString::number(c.events)}; },
                  [](const Channel& c) { return QVariant(c.events); }, 70, 1, Qt::AlignRight},
                 {"updated", "Updated", text(&Channel::updated), key(&Channel::updated), 100},
                 {"owner", "Owner", text(&Channel::owner), key(&Channel::owner), std::nullopt, 1}};
    return s;
}

// Scans the names and copies the matching rows, ignoring case. It runs inside the timed filter
// step, so its cost is part of the kit's figure.
QList<Channel> filtered(const QList<Channel>& all, const QString& needle)
{
    QList<Channel> out;
    for (const Channel& c : all) {
        if (c.name.contains(needle, Qt::CaseInsensitive))
            out.append(c);
    }
    return out;
}

}  // namespace

int main(int argc, char** argv)
{
    // Must come before QApplication, which picks its platform plugin when constructed. A platform
    // already set in the environment is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    VeltrumTheme::instance()->setForcedBrightness(VeltrumBrightness::light);
    const QList<Channel> channels = makeChannels();
    const QSize viewport(1200, 700);
    // The needles differ in how much they keep: "news" matches only the names with n % 9 == 1,
    // which is 2,223 of the 20,000 rows, while a digit can match anywhere in the number.
    const QStringList needles = {"1", "news", "2", "sport", "9"};

    // The kit's table.
    VeltrumTable table;
    table.setRows(spec(channels));
    table.setInitialSort("number", true);
    table.resize(viewport);
    table.show();
    // Handles the pending show and layout events now, so that they do not fall into the first
    // timed run.
    QApplication::processEvents();
    const QStringList sortColumns = {"name", "number", "zone", "owner", "events"};
    int sortIndex = 0;
    // The five columns take turns, so no two clicks in a row hit the same one.
    const double kitSort = medianMs([&](int) {
        // A header click re-sorts the whole list by that column.
        const int column =
            QList<QString>{"number", "name", "callSign", "zone", "source", "status", "events", "updated", "owner"}
                .indexOf(sortColumns[sortIndex++ % sortColumns.size()]);
        QMouseEvent click(QEvent::MouseButtonRelease, table.headerTitleRect(column).center(),
                          table.header()->mapToGlobal(table.headerTitleRect(column).center()), Qt::LeftButton,
                          Qt::NoButton, Qt::NoModifier);
        // sendEvent delivers the click before it returns, so the work done in the header's handler
        // falls inside the timed run.
        QApplication::sendEvent(table.header(), &click);
    });
    // Times the scan, the new column description and setRows together, because the kit's table is
    // given a fresh list for each filter.
    const double kitFilter =
        medianMs([&](int r) { table.setRows(spec(filtered(channels, needles[r % needles.size()]))); });
    // The last filter run left only the names containing "9"; painting is measured with all rows
    // back.
    table.setRows(spec(channels));
    QImage kitImage(table.viewport()->size(), QImage::Format_ARGB32_Premultiplied);
    // Renders into an image of the viewport's size, so the figure does not depend on a screen.
    const double kitPaint = medianMs([&](int) {
        QPainter painter(&kitImage);
        table.viewport()->render(&painter);
    });

    // The peer: QTableView over QStandardItemModel behind a filter proxy.
    QStandardItemModel model(kRows, 9);
    for (int i = 0; i < kRows; ++i) {
        const Channel& c = channels[i];
        const QVariantList values = {c.number, c.name,   c.callSign, c.zone, c.source,
                                     c.status, c.events, c.updated,  c.owner};
        for (int col = 0; col < 9; ++col) {
            auto item = new QStandardItem;
            // The variant keeps its type, so the proxy compares number and events as integers,
            // like the kit's sort keys.
            item->setData(values[col], Qt::DisplayRole);
            // The model takes ownership of the item.
            model.setItem(i, col, item);
        }
    }
    QSortFilterProxyModel proxy;
    proxy.setSourceModel(&model);
    // Column 1 is the name, the same field that filtered() searches, and case is ignored there
    // too.
    proxy.setFilterKeyColumn(1);
    proxy.setFilterCaseSensitivity(Qt::CaseInsensitive);
    QTableView view;
    view.setModel(&proxy);
    view.verticalHeader()->setDefaultSectionSize(28);
    // A fixed row height spares the view from sizing rows by their content.
    view.verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    view.verticalHeader()->hide();
    // Sorting then happens only through the explicit proxy.sort calls below.
    view.setSortingEnabled(false);
    view.resize(viewport);
    view.show();
    QApplication::processEvents();
    // Name, number, zone, owner and events, in the same order as sortColumns, so both tables sort
    // by the same fields.
    const QList<int> peerColumns = {1, 0, 3, 8, 6};
    const double peerSort = medianMs([&](int r) {
        // With five columns and two directions, a column changes direction each time it comes
        // round: name sorts ascending in run 0, descending in run 5 and ascending in run 10.
        proxy.sort(peerColumns[r % peerColumns.size()], r % 2 ? Qt::DescendingOrder : Qt::AscendingOrder);
    });
    const double peerFilter = medianMs([&](int r) { proxy.setFilterFixedString(needles[r % needles.size()]); });
    // An empty filter matches all rows, so the peer also paints from the full list.
    proxy.setFilterFixedString(QString());
    QImage peerImage(view.viewport()->size(), QImage::Format_ARGB32_Premultiplied);
    const double peerPaint = medianMs([&](int) {
        QPainter painter(&peerImage);
        view.viewport()->render(&painter);
    });

    QTextStream out(stdout);
    out.setRealNumberNotation(QTextStream::FixedNotation);
    out.setRealNumberPrecision(2);
    out << "rows: " << kRows << ", columns: 9, median thread CPU time of " << kRuns << " runs\n";
    out << "sort: " << kitSort << " ms (QTableView " << peerSort << " ms)\n";
    out << "filter and rebuild: " << kitFilter << " ms (QTableView " << peerFilter << " ms)\n";
    out << "paint one viewport: " << kitPaint << " ms (QTableView " << peerPaint << " ms)\n";
    // The headline figure is the slowest of the three, with its own ratio.
    const QList<std::pair<double, double>> pairs = {
        {kitSort, peerSort}, {kitFilter, peerFilter}, {kitPaint, peerPaint}};
    // Picks by the kit's own time, not by the ratio: with 5 ms against 10 and 3 ms against 1, it
    // reports 5 ms and 0.5x. A ratio below 1 means the kit was faster.
    const auto worst = *std::max_element(pairs.begin(), pairs.end(), [](auto a, auto b) { return a.first < b.first; });
    out << "table: " << worst.first << " ms (" << worst.first / worst.second << "x QTableView)\n";
    return 0;
}
