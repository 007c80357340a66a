/*
 * Turns source records and confidence values into the short texts and tones that the cards show.
 */
#include "ui/sources/source_text.h"

#include <cmath>

#include <QCoreApplication>
#include <QStringList>

#include "veltrum/epg/v1/sources.pb.h"
#include "util/std_string.h"

namespace sources {

QString sourceTitle(const epg::Source& source)
{
    // Falls back to the kind without a site: site "a" with feed id "7" gives "a / 7".
    QString title = source.site().empty() ? qstr(source.kind()) : qstr(source.site());
    if (!source.feed_channel_id().empty())
        title += QStringLiteral(" / ") + qstr(source.feed_channel_id());
    return title;
}

QString sourceCaption(const epg::Source& source)
{
    // The kind always comes first, even when empty; the other parts are added only when set.
    QStringList parts{qstr(source.kind())};
    if (!source.variant().empty())
        parts << QCoreApplication::translate("sources", "variant %1").arg(qstr(source.variant()));
    if (!source.timezone().empty())
        parts << qstr(source.timezone());
    if (!source.language().empty())
        parts << qstr(source.language());
    if (source.coverage_days() > 0)
        parts << QCoreApplication::translate("sources", "%1 days of schedule").arg(source.coverage_days());
    return parts.join(QStringLiteral("  |  "));
}

QString confidenceText(double confidence)
{
    // Rounds to whole percent, so 0.824 becomes 82.
    return QCoreApplication::translate("sources", "%1% confident").arg(std::lround(confidence * 100));
}

VeltrumTone confidenceTone(double confidence)
{
    // Goes by the unrounded value, with 0.7 itself counting as success.
    return confidence >= 0.7 ? VeltrumTone::success : VeltrumTone::warning;
}

}  // namespace sources
