/*
 * Turns revisions and decision results into the text that the review section displays. The
 * functions keep no state and work only from their arguments, so they can be called in any order.
 * Counts and flags are read from the revision as it arrives; the only arithmetic is tallying
 * failures and rounding a percentage.
 */
#include "ui/review/review_texts.h"

#include <QCoreApplication>
#include <cmath>

#include "state/decide_result.h"
#include "util/int64.h"
#include "util/manila.h"

namespace review {

namespace {
bool fromPage(const epg::Revision& revision)
{
    return revision.origin() == "drop";
}
}  // namespace

QString originLabel(const epg::Revision& revision)
{
    return fromPage(revision) ? QCoreApplication::translate("ReviewTexts", "Page")
                              : QCoreApplication::translate("ReviewTexts", "Feed");
}

QString changesText(const epg::Revision& revision)
{
    // Each arg() call fills the lowest-numbered marker still left, so the calls must stay in the
    // order added, changed, removed.
    return QStringLiteral("+%1  ~%2  -%3").arg(revision.added()).arg(revision.changed()).arg(revision.removed());
}

int failedChecks(const epg::Revision& revision)
{
    int failed = 0;
    for (const auto& check : revision.checks())
        failed += check.passed() ? 0 : 1;
    return failed;
}

QString acceptQuestion(const QList<epg::Revision>& chosen)
{
    // Counts revisions, not checks: one with three failed checks still adds 1. With one failing
    // among three chosen the question says "1 of 3", and an empty list yields no question.
    int failed = 0;
    for (const auto& revision : chosen)
        failed += revision.checks_passed() ? 0 : 1;
    if (failed == 0)
        return {};
    if (chosen.size() == 1)
        return QCoreApplication::translate("ReviewTexts", "This revision failed a check. Accept it anyway?");
    return QCoreApplication::translate("ReviewTexts", "%1 of %2 selected revisions failed a check. Accept them anyway?")
        .arg(failed)
        .arg(chosen.size());
}

DecisionMessage decisionMessage(const DecideResult& result, bool accepting)
{
    if (result.failed.empty()) {
        // Only exactly 1 takes the singular; 0 falls through to the plural sentence.
        if (result.done == 1)
            return {accepting ? QCoreApplication::translate("ReviewTexts", "1 revision accepted.")
                              : QCoreApplication::translate("ReviewTexts", "1 revision rejected."),
                    false};
        return {(accepting ? QCoreApplication::translate("ReviewTexts", "%1 revisions accepted.")
                           : QCoreApplication::translate("ReviewTexts", "%1 revisions rejected."))
                    .arg(result.done),
                false};
    }
    // The same reason for several revisions (a server that is down, say) is told once.
    QStringList messages;
    for (const auto& [id, message] : result.failed) {
        if (!messages.contains(message))
            messages << message;
    }
    // The combined arg() fills all markers in one pass, so a "%1" inside a server message stays as
    // it is. The second number counts failed revisions, not distinct messages: three failures with
    // one shared reason read "3 not" followed by that reason once.
    return {QCoreApplication::translate("ReviewTexts", "%1 done, %2 not: %3")
                .arg(QString::number(result.done), QString::number(result.failed.size()),
                     messages.join(QStringLiteral("; "))),
            true};
}

QString revisionCaption(const epg::Revision& revision)
{
    QString text = (fromPage(revision) ? QCoreApplication::translate("ReviewTexts", "Revision %1, from a page")
                                       : QCoreApplication::translate("ReviewTexts", "Revision %1, from the feed"))
                       .arg(revision.id());
    // Without a usable creation time the caption ends after the origin.
    if (const auto created = int64::instant(revision.created_at()))
        text += QStringLiteral(", ") + manila::fmtDateTime(*created);
    return text;
}

QString revisionSummary(const epg::Revision& revision)
{
    return QCoreApplication::translate(
               "ReviewTexts", "%1 programmes: %2 added, %3 changed, %4 removed. %5% of the next 24 hours changed.")
        .arg(revision.event_count())
        .arg(revision.added())
        .arg(revision.changed())
        .arg(revision.removed())
        .arg(wholePercent(revision.changed_fraction24h()));
}

int wholePercent(double fraction)
{
    // Small changes can vanish: 0.004 gives 0.4 + 0.5 = 0.9, floored to 0.
    return int(std::floor(fraction * 100 + 0.5));
}

}  // namespace review
