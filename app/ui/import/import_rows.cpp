/*
 * Turns the rows of a server preview into what a table shows: texts, sort values, colours and the
 * order of the rows. prepare does the work that grows with the preview once, sorting row indexes
 * by line, picking out the problem rows and counting channels. columns then builds cells on demand
 * by looking each index up in the same preview, so indexes mean something only together with the
 * preview they came from. Both keep that preview alive through a shared pointer.
 */
#include "ui/import/import_rows.h"

#include <algorithm>
#include <numeric>
#include <set>

#include <QCoreApplication>

#include "util/int64.h"
#include "util/manila.h"
#include "util/std_string.h"

namespace importrows {
namespace {
// Prefers the English title, else takes the first one the map yields, else gives an empty string.
QString title(const epg::Event& event)
{
    const auto& titles = event.title();
    const auto en = titles.find("en");
    if (en != titles.end())
        return qstr(en->second);
    return titles.empty() ? QString() : qstr(titles.begin()->second);
}
}  // namespace

QString status(const epg::ImportRow& row)
{
    if (!row.error().empty())
        return qstr(row.error());
    if (!row.overlap().empty())
        return QCoreApplication::translate("ImportRows", "Overlaps %1").arg(qstr(row.overlap()));
    return QCoreApplication::translate("ImportRows", "OK");
}

int statusRank(const epg::ImportRow& row)
{
    // An error outranks an overlap, the same precedence status uses, so a row with both gets 0 and
    // its colour and text agree.
    return !row.error().empty() ? 0 : !row.overlap().empty() ? 1 : 2;
}

bool hasProblem(const epg::ImportRow& row)
{
    return statusRank(row) < 2;
}

QString digest(const std::string& sha256)
{
    return QStringLiteral("sha256 ") + qstr(sha256).left(12);
}

int channelCount(const epg::ImportPreview& preview)
{
    // A set, because many rows can name the same channel: good rows for A, A and B give 2. Rows
    // that only overlap count too, as they have no error.
    std::set<std::string> channels;
    for (const epg::ImportRow& row : preview.rows())
        if (row.error().empty())
            channels.insert(row.event().channel_id());
    return int(channels.size());
}

QString commitQuestion(const epg::ImportPreview& preview, int channels)
{
    const QString good = QString::number(preview.good());
    if (channels == 1)
        return QCoreApplication::translate("ImportRows",
                                           "Import %1 programmes for 1 channel as one batch? You can revert it later.")
            .arg(good);
    return QCoreApplication::translate("ImportRows",
                                       "Import %1 programmes for %2 channels as one batch? You can revert it later.")
        .arg(good, QString::number(channels));
}

std::shared_ptr<const Prepared> prepare(std::shared_ptr<const epg::ImportPreview> preview)
{
    auto prepared = std::make_shared<Prepared>();
    const auto& rows = preview->rows();
    QList<int> order(rows.size());
    std::iota(order.begin(), order.end(), 0);
    // The server lists rows in file order; sorting only when they are not keeps this linear.
    const auto byLine = [&rows](int a, int b) { return rows.Get(a).line() < rows.Get(b).line(); };
    if (!std::is_sorted(order.begin(), order.end(), byLine))
        std::stable_sort(order.begin(), order.end(), byLine);
    prepared->all.reserve(order.size());
    prepared->allKeys.reserve(order.size());
    // Lists and keys are filled in step, so that position n of a key list names the row at
    // position n of its row list.
    for (int i : order) {
        const epg::ImportRow& row = rows.Get(i);
        const QString key = QString::number(row.line());
        prepared->all.append(i);
        prepared->allKeys.append(key);
        if (hasProblem(row)) {
            prepared->problems.append(i);
            prepared->problemKeys.append(key);
        }
    }
    // Must come before the move below, which leaves the parameter empty.
    prepared->channels = channelCount(*preview);
    prepared->preview = std::move(preview);
    return prepared;
}

QList<VeltrumColumn<int>> columns(std::shared_ptr<const epg::ImportPreview> preview)
{
    using Column = VeltrumColumn<int>;
    // Captures the preview by value, so that the column functions hold it for as long as the table
    // keeps them.
    const auto row = [preview](int i) -> const epg::ImportRow& { return preview->rows(i); };
    QList<Column> list;

    Column line;
    line.id = QStringLiteral("line");
    line.title = QCoreApplication::translate("ImportRows", "Line");
    line.cell = [row](int i, const VeltrumPalette&) { return VeltrumCell{QString::number(row(i).line())}; };
    // A number, not the cell's text, since as text 10 would sort before 9.
    line.sortKey = [row](int i) { return QVariant(row(i).line()); };
    line.width = 54;
    line.align = Qt::AlignRight;
    list << line;

    Column channel;
    channel.id = QStringLiteral("channel");
    channel.title = QCoreApplication::translate("ImportRows", "Channel");
    channel.cell = [row](int i, const VeltrumPalette&) { return VeltrumCell{qstr(row(i).event().channel_id())}; };
    channel.sortKey = [row](int i) { return QVariant(qstr(row(i).event().channel_id())); };
    channel.flex = 2;
    list << channel;

    Column start;
    start.id = QStringLiteral("start");
    start.title = QCoreApplication::translate("ImportRows", "Start (Manila)");
    start.cell = [row](int i, const VeltrumPalette&) {
        // A time that gives no instant leaves the cell blank.
        const auto at = int64::instant(row(i).event().start());
        return VeltrumCell{at ? manila::fmtDateTime(*at) : QString()};
    };
    // Sorts by the seconds themselves, independent of how the cell formats them.
    start.sortKey = [row](int i) { return QVariant(qint64(row(i).event().start().seconds())); };
    start.width = 130;
    list << start;

    Column end;
    end.id = QStringLiteral("end");
    end.title = QCoreApplication::translate("ImportRows", "End");
    end.cell = [row](int i, const VeltrumPalette&) {
        const auto at = int64::instant(row(i).event().end());
        return VeltrumCell{at ? manila::fmtClock(*at) : QString()};
    };
    end.width = 56;
    list << end;

    Column name;
    name.id = QStringLiteral("title");
    name.title = QCoreApplication::translate("ImportRows", "Title");
    name.cell = [row](int i, const VeltrumPalette&) { return VeltrumCell{title(row(i).event())}; };
    name.flex = 3;
    list << name;

    Column result;
    result.id = QStringLiteral("status");
    result.title = QCoreApplication::translate("ImportRows", "Result");
    result.cell = [row](int i, const VeltrumPalette& p) {
        const epg::ImportRow& r = row(i);
        const int rank = statusRank(r);
        return VeltrumCell{status(r), rank == 0 ? p.danger : rank == 1 ? p.warning : p.success};
    };
    result.sortKey = [row](int i) { return QVariant(statusRank(row(i))); };
    result.flex = 4;
    list << result;
    return list;
}

}  // namespace importrows
