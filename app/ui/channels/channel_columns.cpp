#include "ui/channels/channel_columns.h"

#include "util/int64.h"
#include "util/labels.h"
#include "util/manila.h"
#include "ui/widgets/coverage_text.h"

namespace {
using Channel = epg::ChannelHealth;
using Column = VeltrumColumn<Channel>;

QString str(const std::string& s)
{
    return QString::fromStdString(s);
}

VeltrumCell coverageCell(double hours, std::optional<double> target, const VeltrumPalette& p)
{
    VeltrumCell cell;
    cell.text = coverageText(hours);
    switch (coverageColour(hours, target)) {
    case CoverageColour::danger: cell.color = p.danger; break;
    case CoverageColour::success: cell.color = p.success; break;
    case CoverageColour::normal: break;
    }
    return cell;
}
}  // namespace

QString channelTitle(const epg::ChannelHealth& channel)
{
    return channel.name().empty() ? str(channel.id()) : str(channel.name());
}

QList<VeltrumColumn<epg::ChannelHealth>> channelColumns(const QDateTime& now)
{
    QList<Column> columns;
    Column name;
    name.id = QStringLiteral("name");
    name.title = QStringLiteral("Channel");
    name.cell = [](const Channel& c, const VeltrumPalette&) { return VeltrumCell{channelTitle(c)}; };
    name.sortKey = [](const Channel& c) { return QVariant(str(c.name())); };
    name.flex = 3;
    columns << name;

    Column mode;
    mode.id = QStringLiteral("mode");
    mode.title = QStringLiteral("Mode");
    mode.cell = [](const Channel& c, const VeltrumPalette&) {
        VeltrumCell cell{labels::modeLabel(c.mode())};
        cell.badge = labels::modeTone(c.mode());
        return cell;
    };
    mode.sortKey = [](const Channel& c) { return QVariant(int(c.mode())); };
    mode.width = 84;
    columns << mode;

    Column source;
    source.id = QStringLiteral("source");
    source.title = QStringLiteral("Source");
    source.cell = [](const Channel& c, const VeltrumPalette&) {
        VeltrumCell cell{labels::sourceStateLabel(c.source_state())};
        cell.badge = labels::sourceStateTone(c.source_state());
        return cell;
    };
    source.sortKey = [](const Channel& c) { return QVariant(int(c.source_state())); };
    source.width = 94;
    columns << source;

    Column nowColumn;
    nowColumn.id = QStringLiteral("now");
    nowColumn.title = QStringLiteral("Now");
    nowColumn.cell = [](const Channel& c, const VeltrumPalette& p) {
        return coverageCell(c.hours_covered_now(), std::nullopt, p);
    };
    nowColumn.sortKey = [](const Channel& c) { return QVariant(c.hours_covered_now()); };
    nowColumn.width = 64;
    nowColumn.align = Qt::AlignRight;
    columns << nowColumn;

    Column h24;
    h24.id = QStringLiteral("h24");
    h24.title = QStringLiteral("24 h");
    h24.cell = [](const Channel& c, const VeltrumPalette& p) { return coverageCell(c.hours_covered24h(), 24, p); };
    h24.sortKey = [](const Channel& c) { return QVariant(c.hours_covered24h()); };
    h24.width = 64;
    h24.align = Qt::AlignRight;
    columns << h24;

    Column d7;
    d7.id = QStringLiteral("d7");
    d7.title = QStringLiteral("7 days");
    d7.cell = [](const Channel& c, const VeltrumPalette& p) { return coverageCell(c.hours_covered7d(), 168, p); };
    d7.sortKey = [](const Channel& c) { return QVariant(c.hours_covered7d()); };
    d7.width = 70;
    d7.align = Qt::AlignRight;
    columns << d7;

    Column fetch;
    fetch.id = QStringLiteral("fetch");
    fetch.title = QStringLiteral("Last fetch");
    fetch.cell = [now](const Channel& c, const VeltrumPalette&) {
        return VeltrumCell{manila::fmtAgo(int64::instant(c.last_fetch_at()), now)};
    };
    fetch.sortKey = [](const Channel& c) { return QVariant(qint64(c.last_fetch_at().seconds())); };
    fetch.width = 96;
    columns << fetch;

    Column error;
    error.id = QStringLiteral("error");
    error.title = QStringLiteral("Last error");
    error.cell = [](const Channel& c, const VeltrumPalette& p) {
        VeltrumCell cell{str(c.last_error())};
        cell.color = p.danger;
        return cell;
    };
    error.sortKey = [](const Channel& c) { return QVariant(str(c.last_error())); };
    error.flex = 3;
    columns << error;

    Column pending;
    pending.id = QStringLiteral("pending");
    pending.title = QStringLiteral("Pending");
    pending.cell = [](const Channel& c, const VeltrumPalette&) {
        VeltrumCell cell;
        if (c.pending_revisions() > 0) {
            cell.text = QString::number(c.pending_revisions());
            cell.badge = VeltrumTone::accent;
        }
        return cell;
    };
    pending.sortKey = [](const Channel& c) { return QVariant(c.pending_revisions()); };
    pending.width = 70;
    pending.align = Qt::AlignRight;
    columns << pending;
    return columns;
}
