/*
 * Expands a weekly pattern into the dated occurrences of seven days, and lists what is wrong with
 * a draft. Expansion walks the days; a day takes either the exception stored under its date text
 * or the rules that name its weekday, and both routes end in addItem, which drops entries without
 * a readable start or a positive duration. Expansion does not call validation, so it also copes
 * with unfinished drafts. Both read starts through startOf, and neither changes the pattern or
 * keeps state between calls.
 */
#include "util/pattern_expand.h"

#include <algorithm>

#include <QHash>

#include "util/language_order.h"
#include "util/manila.h"
#include "veltrum/epg/v1/patterns.pb.h"
#include "util/std_string.h"

namespace epg = veltrum::epg::v1;

namespace {

// Fixed widths make text order equal date order for four-digit years, which the bounds check in
// expandPattern relies on: unpadded, 2026-9-1 would sort after 2026-10-1.
QString dateKeyOf(QDate d)
{
    return QStringLiteral("%1-%2-%3")
        .arg(d.year(), 4, 10, QLatin1Char('0'))
        .arg(d.month(), 2, 10, QLatin1Char('0'))
        .arg(d.day(), 2, 10, QLatin1Char('0'));
}

// The English title even when blank; otherwise the first title there is.
QString titleOf(const epg::PatternRule& rule)
{
    const auto en = rule.title().find("en");
    if (en != rule.title().end())
        return qstr(en->second);
    if (rule.title().empty())
        return QStringLiteral("(no title)");
    return languageEntries(rule.title()).front().second;
}

// Minutes after midnight, so 06:00 gives 360; absent when the text does not parse.
std::optional<int> startOf(const epg::PatternRule& rule)
{
    return manila::parseHm(qstr(rule.start()));
}

// Weekdays run from 1 for Monday to 7 for Sunday, the numbering of QDate::dayOfWeek that
// expandPattern passes in.
bool hasDay(const epg::PatternRule& rule, int weekday)
{
    return std::find(rule.days_of_week().begin(), rule.days_of_week().end(), weekday) != rule.days_of_week().end();
}

void addItem(QList<ExpandedItem>& out, const QDateTime& day, const epg::PatternRule& rule, bool oneOff)
{
    const auto start = startOf(rule);
    // No upper limit applies here; an item that runs past midnight stays whole under the day it
    // starts on.
    if (!start || rule.duration_minutes() < 1)
        return;
    out.append(ExpandedItem{day, *start, rule.duration_minutes(), titleOf(rule), oneOff});
}

bool isBlank(const std::string& s)
{
    return qstr(s).trimmed().isEmpty();
}

bool overlap(const epg::PatternRule& j, const epg::PatternRule& k)
{
    const bool shareDay =
        std::any_of(j.days_of_week().begin(), j.days_of_week().end(), [&](int day) { return hasDay(k, day); });
    if (!shareDay)
        return false;
    const auto sj = startOf(j), sk = startOf(k);
    if (!sj || !sk)
        return false;
    // Durations are taken as stored, so widen before adding.
    const qint64 ej = qint64(*sj) + j.duration_minutes(), ek = qint64(*sk) + k.duration_minutes();
    // The end minute is exclusive, so back-to-back rules do not clash: 06:00 for 60 minutes is 360
    // to 420, and a start at 07:00 fails 420 < 420.
    return *sj < ek && *sk < ej;
}

}  // namespace

QString ExpandedItem::dateKey() const
{
    return dateKeyOf(date.date());
}

QList<ExpandedItem> expandPattern(const epg::Pattern& pattern, const QDateTime& firstDay)
{
    // Exceptions by their date text as stored; a later one with the same text wins.
    QHash<QString, const epg::PatternException*> exceptions;
    // The hash points into the pattern's own exceptions, so the pattern must not change while the
    // hash is in use.
    for (const auto& e : pattern.exceptions())
        exceptions.insert(qstr(e.date()), &e);
    const QString validFrom = qstr(pattern.valid_from());
    const QString validTo = qstr(pattern.valid_to());

    QList<ExpandedItem> items;
    const QDate first = firstDay.date();
    for (int offset = 0; offset < 7; ++offset) {
        // Manila has no daylight saving, so calendar days are enough.
        const QDate date = first.addDays(offset);
        const QDateTime day(date, QTime(0, 0), Qt::UTC);
        const QString key = dateKeyOf(date);
        // The bounds compare as text, inclusive at both ends.
        if (!validFrom.isEmpty() && key < validFrom)
            continue;
        if (!validTo.isEmpty() && key > validTo)
            continue;
        if (const auto found = exceptions.constFind(key); found != exceptions.constEnd()) {
            // An exception stands for the whole day: without a replacement the day stays empty,
            // and the rules are skipped either way.
            if ((*found)->has_replacement())
                addItem(items, day, (*found)->replacement(), true);
            continue;
        }
        const int weekday = date.dayOfWeek();
        for (const auto& rule : pattern.rules())
            if (hasDay(rule, weekday))
                addItem(items, day, rule, false);
    }
    // Stable, so items with the same day and start keep the order of the pattern's rules.
    std::stable_sort(items.begin(), items.end(), [](const ExpandedItem& a, const ExpandedItem& b) {
        return a.date != b.date ? a.date < b.date : a.startMinute < b.startMinute;
    });
    return items;
}

QStringList validatePattern(const epg::Pattern& pattern)
{
    QStringList problems;
    if (isBlank(pattern.label()))
        problems.append(QStringLiteral("Give the pattern a label."));
    if (pattern.rules().empty())
        problems.append(QStringLiteral("Add at least one rule."));
    for (int n = 1; n <= pattern.rules_size(); ++n) {
        const auto& rule = pattern.rules(n - 1);
        const QString prefix = QStringLiteral("Rule %1: ").arg(n);
        if (rule.days_of_week().empty())
            problems.append(prefix + u"choose at least one day."_qs);
        if (!startOf(rule))
            problems.append(prefix + u"the start must look like 06:00."_qs);
        if (rule.duration_minutes() < 1 || rule.duration_minutes() > 720)
            problems.append(prefix + u"the duration must be 1 to 720 minutes."_qs);
        // Stricter than titleOf, which falls back to another language when there is no English
        // entry.
        const auto en = rule.title().find("en");
        if (en == rule.title().end() || isBlank(en->second))
            problems.append(prefix + u"the English title is empty."_qs);
    }
    // Starting k after j reports a pair once: three rules that all clash give 1 and 2, 1 and 3,
    // then 2 and 3.
    for (int j = 0; j < pattern.rules_size(); ++j)
        for (int k = j + 1; k < pattern.rules_size(); ++k)
            if (overlap(pattern.rules(j), pattern.rules(k)))
                problems.append(QStringLiteral("Rules %1 and %2 overlap.").arg(j + 1).arg(k + 1));
    for (const auto& e : pattern.exceptions()) {
        const QString date = qstr(e.date());
        if (!manila::parseManilaDate(date))
            problems.append(u"Exception \""_qs + date + u"\" is not a date (use 2026-12-25)."_qs);
    }
    return problems;
}
