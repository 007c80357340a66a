#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

namespace veltrum::epg::v1 {
class Pattern;
}

// Weekly patterns as the editor previews them and the server materialises them: both
// sides expand with this code, so the preview shows what the guide will get.

// One occurrence of a rule or of an exception's replacement.
struct ExpandedItem {
    QDateTime date;  // midnight UTC of the Manila calendar date (a Manila wall clock)
    int startMinute = 0;  // minutes after Manila midnight, 0…1439
    int durationMinutes = 0;
    QString title;
    bool oneOff = false;  // from an exception's replacement rather than a rule

    // The date as YYYY-MM-DD, zero-padded.
    QString dateKey() const;

    friend bool operator==(const ExpandedItem&, const ExpandedItem&) = default;
};

// The occurrences of the seven calendar days that begin with `firstDay` (a Manila wall
// date; only its date is read), ordered by day and start.
QList<ExpandedItem> expandPattern(const veltrum::epg::v1::Pattern& pattern, const QDateTime& firstDay);

// The problems of a draft pattern as sentences for the editor, in a fixed order; empty
// when it can be saved.
QStringList validatePattern(const veltrum::epg::v1::Pattern& pattern);
