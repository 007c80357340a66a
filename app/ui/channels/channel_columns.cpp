/*
 * Describes the columns of the channel table for rows that are mere positions in a snapshot. Each
 * column pairs a cell function, which formats a value for display, with a sort key taken from the
 * underlying data, so sorting does not depend on wording or formatting. The lambdas share
 * ownership of the snapshot and look values up on demand, so a newer snapshot needs a new set of
 * columns.
 */
#include "ui/channels/channel_columns.h"

#include <QCoreApplication>

#include "util/int64.h"
#include "util/labels.h"
#include "util/manila.h"
#include "util/std_string.h"
#include "ui/widgets/coverage_text.h"

namespace {
using Position = qsizetype;
using Column = VeltrumColumn<Position>;

}  // namespace

// The snapshot must not be null, and each position must be valid in both its channels and its
// rows, which are read by the same index without a check. The fixed widths add up to 542 px; name
// and error, with three shares each, split the rest evenly.
QList<VeltrumColumn<qsizetype>> channelColumns(std::shared_ptr<const ChannelsStore::Snapshot> snapshot,
                                               const QDateTime& now)
{
    // Every cell and key reads its channel through the snapshot, which the columns keep alive.
    auto channel = [snapshot](Position i) -> const epg::ChannelHealth& { return snapshot->channels[i]; };
    // The explicit reference return type matters: without it the lambda would copy a whole row for
    // each cell and each comparison.
    auto row = [snapshot](Position i) -> const ChannelsStore::Row& { return snapshot->rows[i]; };
    QList<Column> columns;
    Column name;
    name.id = QStringLiteral("name");
    name.title = QCoreApplication::translate("ChannelColumns", "Channel");
    name.cell = [row](Position i, const VeltrumPalette&) { return VeltrumCell{row(i).title}; };
    // Sorts by the rank stored with the row, not by the title shown.
    name.sortKey = [row](Position i) { return QVariant(row(i).nameRank); };
    name.flex = 3;
    columns << name;

    Column mode;
    mode.id = QStringLiteral("mode");
    mode.title = QCoreApplication::translate("ChannelColumns", "Mode");
    mode.cell = [channel](Position i, const VeltrumPalette&) {
        const epg::ChannelHealth& c = channel(i);
        VeltrumCell cell{labels::modeLabel(c.mode())};
        cell.badge = labels::modeTone(c.mode());
        return cell;
    };
    // Orders by the numeric value of the mode, so the sequence stays the same whatever the labels
    // say.
    mode.sortKey = [channel](Position i) { return QVariant(int(channel(i).mode())); };
    mode.width = 84;
    columns << mode;

    Column source;
    source.id = QStringLiteral("source");
    source.title = QCoreApplication::translate("ChannelColumns", "Source");
    source.cell = [channel](Position i, const VeltrumPalette&) {
        const epg::ChannelHealth& c = channel(i);
        VeltrumCell cell{labels::sourceStateLabel(c.source_state())};
        cell.badge = labels::sourceStateTone(c.source_state());
        return cell;
    };
    source.sortKey = [channel](Position i) { return QVariant(int(channel(i).source_state())); };
    source.width = 94;
    columns << source;

    Column nowColumn;
    nowColumn.id = QStringLiteral("now");
    nowColumn.title = QCoreApplication::translate("ChannelColumns", "Now");
    nowColumn.cell = [channel](Position i, const VeltrumPalette& p) {
        // The current figure has no target to be measured against, unlike the two columns that
        // follow.
        return coverageCell(channel(i).hours_covered_now(), std::nullopt, p);
    };
    nowColumn.sortKey = [channel](Position i) { return QVariant(channel(i).hours_covered_now()); };
    nowColumn.width = 64;
    nowColumn.align = Qt::AlignRight;
    columns << nowColumn;

    Column h24;
    h24.id = QStringLiteral("h24");
    h24.title = QCoreApplication::translate("ChannelColumns", "24 h");
    h24.cell = [channel](Position i, const VeltrumPalette& p) {
        return coverageCell(channel(i).hours_covered24h(), 24, p);
    };
    h24.sortKey = [channel](Position i) { return QVariant(channel(i).hours_covered24h()); };
    h24.width = 64;
    h24.align = Qt::AlignRight;
    columns << h24;

    Column d7;
    d7.id = QStringLiteral("d7");
    d7.title = QCoreApplication::translate("ChannelColumns", "7 days");
    d7.cell = [channel](Position i, const VeltrumPalette& p) {
        // Seven days of 24 hours make 168, the full coverage for this column.
        return coverageCell(channel(i).hours_covered7d(), 168, p);
    };
    d7.sortKey = [channel](Position i) { return QVariant(channel(i).hours_covered7d()); };
    d7.width = 70;
    d7.align = Qt::AlignRight;
    columns << d7;

    Column fetch;
    fetch.id = QStringLiteral("fetch");
    fetch.title = QCoreApplication::translate("ChannelColumns", "Last fetch");
    // The time is captured once, so the ages shown stay as they were when the columns were built.
    // Building them again with a later time moves them on.
    fetch.cell = [channel, now](Position i, const VeltrumPalette&) {
        const epg::ChannelHealth& c = channel(i);
        return VeltrumCell{manila::fmtAgo(int64::instant(c.last_fetch_at()), now)};
    };
    // Sorts by the time of the fetch, so ascending order puts the longest ago first, the reverse
    // of sorting by age.
    fetch.sortKey = [channel](Position i) { return QVariant(qint64(channel(i).last_fetch_at().seconds())); };
    fetch.width = 96;
    columns << fetch;

    Column error;
    error.id = QStringLiteral("error");
    error.title = QCoreApplication::translate("ChannelColumns", "Last error");
    error.cell = [channel](Position i, const VeltrumPalette& p) {
        const epg::ChannelHealth& c = channel(i);
        VeltrumCell cell{qstr(c.last_error())};
        cell.color = p.danger;
        return cell;
    };
    // As with the name, a rank from the row stands in for the text when sorting.
    error.sortKey = [row](Position i) { return QVariant(row(i).errorRank); };
    error.flex = 3;
    columns << error;

    Column pending;
    pending.id = QStringLiteral("pending");
    pending.title = QCoreApplication::translate("ChannelColumns", "Pending");
    pending.cell = [channel](Position i, const VeltrumPalette&) {
        const epg::ChannelHealth& c = channel(i);
        VeltrumCell cell;
        // Zero leaves the cell blank without a badge, so only channels with work waiting stand
        // out; 3 shows as an accented "3". The sort key still uses the number, so blank cells sort
        // as 0.
        if (c.pending_revisions() > 0) {
            cell.text = QString::number(c.pending_revisions());
            cell.badge = VeltrumTone::accent;
        }
        return cell;
    };
    pending.sortKey = [channel](Position i) { return QVariant(channel(i).pending_revisions()); };
    pending.width = 70;
    pending.align = Qt::AlignRight;
    columns << pending;
    return columns;
}
