/*
 * Builds the column definitions for a table of revisions. Each pairs a function for the displayed
 * cell with one for the sort key, because the text shown often sorts differently from the value
 * behind it. The name lookup and the current time are captured by value, so ages stay as they are
 * until the columns are built again.
 */
#include "ui/review/review_columns.h"

#include <QCoreApplication>

#include "ui/review/review_texts.h"
#include "util/int64.h"
#include "util/manila.h"
#include "util/std_string.h"

namespace review {

namespace {
using Column = VeltrumColumn<epg::Revision>;

// `title` is a source text marked with QT_TRANSLATE_NOOP.
Column column(const char* id, const char* title)
{
    // QT_TRANSLATE_NOOP only marks the text for extraction; the lookup happens here and needs the
    // same "ReviewColumns" context to find it.
    Column c;
    c.id = QString::fromLatin1(id);
    c.title = QCoreApplication::translate("ReviewColumns", title);
    return c;
}
}  // namespace

QList<VeltrumColumn<epg::Revision>> revisionColumns(ChannelName channelName, QDateTime now)
{
    QList<Column> columns;

    Column channel = column("channel", QT_TRANSLATE_NOOP("ReviewColumns", "Channel"));
    channel.cell = [channelName](const epg::Revision& r, const VeltrumPalette&) {
        return VeltrumCell{channelName(qstr(r.channel_id()))};
    };
    // Sorts by the displayed name, so rows follow what the user reads and not the channel ids.
    channel.sortKey = [channelName](const epg::Revision& r) { return QVariant(channelName(qstr(r.channel_id()))); };
    channel.flex = 3;
    columns << channel;

    Column origin = column("origin", QT_TRANSLATE_NOOP("ReviewColumns", "From"));
    origin.cell = [](const epg::Revision& r, const VeltrumPalette&) { return VeltrumCell{originLabel(r)}; };
    // Sorts by the raw origin and not its label, so the order does not depend on the wording or
    // language shown.
    origin.sortKey = [](const epg::Revision& r) { return QVariant(qstr(r.origin())); };
    origin.width = 64;
    columns << origin;

    Column created = column("created", QT_TRANSLATE_NOOP("ReviewColumns", "Created"));
    created.cell = [now](const epg::Revision& r, const VeltrumPalette&) {
        return VeltrumCell{manila::fmtAgo(int64::instant(r.created_at()), now)};
    };
    // The time itself is the key, as age texts would not sort by time. Fractions of a second are
    // dropped, so revisions from the same second compare equal.
    created.sortKey = [](const epg::Revision& r) { return QVariant(qint64(r.created_at().seconds())); };
    created.flex = 1;
    columns << created;

    Column events = column("events", QT_TRANSLATE_NOOP("ReviewColumns", "Events"));
    events.cell = [](const epg::Revision& r, const VeltrumPalette&) {
        return VeltrumCell{QString::number(r.event_count())};
    };
    events.sortKey = [](const epg::Revision& r) { return QVariant(r.event_count()); };
    events.width = 62;
    events.align = Qt::AlignRight;
    columns << events;

    Column diff = column("diff", QT_TRANSLATE_NOOP("ReviewColumns", "Changes"));
    diff.cell = [](const epg::Revision& r, const VeltrumPalette&) { return VeltrumCell{changesText(r)}; };
    // The three counts are added up: 3 added, 1 changed and 0 removed sort as 4, equal to 4
    // removed.
    diff.sortKey = [](const epg::Revision& r) { return QVariant(r.added() + r.changed() + r.removed()); };
    diff.width = 130;
    columns << diff;

    Column checks = column("checks", QT_TRANSLATE_NOOP("ReviewColumns", "Checks"));
    checks.cell = [](const epg::Revision& r, const VeltrumPalette&) {
        VeltrumCell cell;
        if (r.checks_passed()) {
            cell.text = QCoreApplication::translate("ReviewColumns", "Passed");
            cell.badge = VeltrumTone::success;
        } else {
            cell.text = QCoreApplication::translate("ReviewColumns", "%1 failed").arg(failedChecks(r));
            cell.badge = VeltrumTone::danger;
        }
        return cell;
    };
    // False orders before true, so ascending order puts failed revisions first; how many checks
    // failed plays no part.
    checks.sortKey = [](const epg::Revision& r) { return QVariant(r.checks_passed()); };
    checks.width = 90;
    columns << checks;
    return columns;
}

}  // namespace review
