#pragma once

#include <QList>
#include <QString>

#include "api/wire/revisions.h"

struct DecideResult;

// The sentences of the review section, kept apart from the widgets that show them.
namespace review {

// "Page" for a revision dropped from a web page, "Feed" for any other origin.
QString originLabel(const epg::Revision& revision);
// "+3  ~1  -0": added, changed and removed programmes.
QString changesText(const epg::Revision& revision);
// How many of the revision's checks failed.
int failedChecks(const epg::Revision& revision);

// What the accept confirmation asks about `chosen`; empty when none of them failed a check
// and the decision may start at once.
QString acceptQuestion(const QList<epg::Revision>& chosen);

// The line shown after a decision, and whether it reports failures.
struct DecisionMessage {
    QString text;
    bool failed = false;
};
DecisionMessage decisionMessage(const DecideResult& result, bool accepting);

// "Revision 5, from the feed, 2026-11-18 06:00".
QString revisionCaption(const epg::Revision& revision);
// "12 programmes: 3 added, 1 changed, 0 removed. 13% of the next 24 hours changed."
QString revisionSummary(const epg::Revision& revision);
// A fraction as a whole percentage, halves rounded upward (0.125 is 13).
int wholePercent(double fraction);

}  // namespace review
