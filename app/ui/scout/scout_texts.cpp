/*
 * Turns runs and proposals into the texts and numbers shown in the scout section, and checks
 * values typed as text. The functions keep no state, and the parsers answer nullopt for input they
 * refuse, so that 0 remains a valid value.
 */
#include "ui/scout/scout_texts.h"

#include <QCoreApplication>

#include <algorithm>
#include <cmath>

#include <QUrl>

#include "util/int64.h"
#include "util/manila.h"
#include "util/std_string.h"

namespace scout {

std::optional<double> parseMinHours(const QString& text)
{
    QString t = text.trimmed();
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double hours = t.toDouble(&ok);
    if (!ok || !std::isfinite(hours) || hours < 0 || hours > 48)
        return std::nullopt;
    return hours;
}

// Whole numbers from 0 up; empty text, "1.5" and values too large for an int are refused.
std::optional<int> parseRank(const QString& text)
{
    bool ok = false;
    const int rank = text.trimmed().toInt(&ok);
    if (!ok || rank < 0)
        return std::nullopt;
    return rank;
}

// Strict mode refuses a malformed address instead of repairing it. The scheme must be written out,
// so a bare host name gives nullopt.
std::optional<QString> feedHost(const QString& address)
{
    const QUrl url(address.trimmed(), QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")) || url.host().isEmpty())
        return std::nullopt;
    return url.host();
}

QString runCounts(const epg::ScoutRun& run)
{
    QString text = QCoreApplication::translate("ScoutTexts", "%1 of %2 channels, %3 proposals")
                       .arg(run.channels_done())
                       .arg(run.channels_total())
                       .arg(run.proposals_created());
    if (run.use_agent())
        text += QCoreApplication::translate("ScoutTexts", ", %1 tokens").arg(run.agent_tokens());
    return text;
}

QString runCaption(const epg::ScoutRun& run)
{
    QString text = QCoreApplication::translate("ScoutTexts", "Started by %1").arg(qstr(run.started_by()));
    // A start time that cannot be read is left out, and the rest of the caption stays.
    if (const auto at = int64::instant(run.started_at()))
        text += QCoreApplication::translate("ScoutTexts", " at %1").arg(manila::fmtDateTime(*at));
    if (run.use_agent())
        text += QCoreApplication::translate("ScoutTexts", ", web search on");
    return text;
}

double runFraction(const epg::ScoutRun& run)
{
    // Avoids dividing by zero for a run without a total. The cast below keeps the fraction: 3 of 7
    // gives about 0.43, where whole numbers would give 0.
    if (run.channels_total() <= 0)
        return 0;
    return std::clamp(double(run.channels_done()) / run.channels_total(), 0.0, 1.0);
}

QString candidateName(const epg::Proposal& proposal)
{
    const epg::Source& source = proposal.source();
    // A source without a site is named by its kind.
    const std::string& site = source.site().empty() ? source.kind() : source.site();
    return qstr(site) + QStringLiteral(" / ") + qstr(source.feed_channel_id());
}

QString confidenceText(double confidence)
{
    return QCoreApplication::translate("ScoutTexts", "%1% confident").arg(std::lround(confidence * 100));
}

// Compares the unrounded value, so 0.698 is not confident although confidenceText() shows it as
// 70%.
bool confident(double confidence)
{
    return confidence >= 0.7;
}

QString candidateCaption(const epg::Proposal& proposal)
{
    const epg::Source& source = proposal.source();
    QString text = QCoreApplication::translate("ScoutTexts", "Found by %1").arg(qstr(proposal.found_by()));
    if (!source.variant().empty())
        text += QCoreApplication::translate("ScoutTexts", ", variant %1").arg(qstr(source.variant()));
    if (!source.timezone().empty())
        text += QStringLiteral(", ") + qstr(source.timezone());
    // Zero days are left out, like an empty variant or time zone above.
    if (source.coverage_days() >= 1)
        text += QCoreApplication::translate("ScoutTexts", ", %1 days").arg(source.coverage_days());
    return text;
}

}  // namespace scout
