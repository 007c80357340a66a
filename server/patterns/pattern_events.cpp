/*
 * Checks a weekly pattern and turns it into dated programmes. checkPattern gathers the problems of
 * the pattern itself into one error; patternEvents expands it a week at a time, finds the rule or
 * exception behind each occurrence, and builds and checks an event from it. Days are counted in
 * Manila, while a rule's clock times are read in the pattern's own zone, so the two must not be
 * mixed.
 */
#include "patterns/pattern_events.h"

#include <algorithm>

#include <QDateTime>

#include "guide/event_rules.h"
#include "guide/timestamps.h"
#include "guide/wall_zone.h"
#include "service_error.h"
#include "util/manila.h"
#include "util/pattern_expand.h"

namespace epg = veltrum::epg::v1;

namespace tavrel::server {

namespace {

constexpr int64_t kDay = 24 * 3600;
constexpr int64_t kManila = 8 * 3600;

QString qs(const std::string& s)
{
    return QString::fromStdString(s);
}

// Only the zero-padded form compares correctly as text, which is how bounds are applied.
bool isPaddedDate(const std::string& s)
{
    // 2026-9-01 is refused, for example: as text it would sort after 2026-11-01.
    return s.size() == 10 && s[4] == '-' && s[7] == '-' && manila::parseManilaDate(qs(s)).has_value();
}

std::optional<WallZone> zoneOf(const epg::Pattern& p)
{
    return WallZone::parse(qs(p.timezone()));
}

// Weekdays follow QDate::dayOfWeek, 1 for Monday to 7 for Sunday. A start that does not parse
// matches nothing.
bool ruleMakes(const epg::PatternRule& rule, int weekday, int startMinute, int duration)
{
    const auto start = manila::parseHm(qs(rule.start()));
    return start && *start == startMinute && rule.duration_minutes() == duration
           && std::find(rule.days_of_week().begin(), rule.days_of_week().end(), weekday) != rule.days_of_week().end();
}

epg::Event eventOf(const epg::Pattern& pattern, const epg::PatternRule& rule, int64_t start, int minutes)
{
    epg::Event e;
    e.set_channel_id(pattern.channel_id());
    setTime(e.mutable_start(), start);
    // Elapsed time, not clock time: 90 minutes end 5,400 seconds after the start even when the
    // zone changes its clocks in between.
    setTime(e.mutable_end(), start + int64_t(minutes) * 60);
    *e.mutable_title() = rule.title();
    *e.mutable_synopsis() = rule.synopsis();
    e.set_genre(rule.genre());
    e.set_rating(rule.rating());
    e.set_live(rule.live());
    e.set_layer(epg::LAYER_WEEKLY);
    // The label becomes part of the content the desk compares, so renaming a pattern replaces its
    // programmes from today on and gives them new ids.
    e.set_origin("pattern " + pattern.label());
    return e;
}

}  // namespace

void checkPattern(const epg::Pattern& p)
{
    QStringList problems = validatePattern(p);
    if (!zoneOf(p))
        problems.append(u"The time zone \""_qs + qs(p.timezone())
                        + u"\" is not known (use an IANA name such as Asia/Manila)."_qs);
    if (!p.valid_from().empty() && !isPaddedDate(p.valid_from()))
        problems.append(u"The first day must look like 2026-11-01."_qs);
    if (!p.valid_to().empty() && !isPaddedDate(p.valid_to()))
        problems.append(u"The last day must look like 2026-11-30."_qs);
    // An empty day sets no bound on its side, and a malformed one has been reported above; neither
    // can be compared.
    if (isPaddedDate(p.valid_from()) && isPaddedDate(p.valid_to()) && p.valid_to() < p.valid_from())
        problems.append(u"The last day comes before the first day."_qs);
    for (const auto& e : p.exceptions()) {
        const QString date = qs(e.date());
        if (!manila::parseManilaDate(date))
            continue;  // reported by the editor's checks
        if ((!p.valid_from().empty() && e.date() < p.valid_from())
            || (!p.valid_to().empty() && e.date() > p.valid_to()))
            problems.append(u"Exception \""_qs + date + u"\" lies outside the pattern's dates."_qs);
        if (!e.has_replacement())
            continue;
        const auto& r = e.replacement();
        if (!manila::parseHm(qs(r.start())))
            problems.append(u"Exception \""_qs + date + u"\": the start must look like 06:00."_qs);
        if (r.duration_minutes() < 1 || r.duration_minutes() > 720)
            problems.append(u"Exception \""_qs + date + u"\": the duration must be 1 to 720 minutes."_qs);
    }
    if (!problems.isEmpty())
        throw ServiceError(Code::InvalidArgument, problems.join(u' ').toStdString());
}

int64_t patternsToday(int64_t now)
{
    // Shifts to Manila time, drops the part of a day by integer division and shifts back: 60,000
    // becomes 88,800, then 86,400, and so 57,600, which is 16:00 UTC.
    return (now + kManila) / kDay * kDay - kManila;
}

std::vector<epg::Event> patternEvents(const epg::Pattern& pattern, int64_t now)
{
    const auto zone = zoneOf(pattern);
    if (!zone)
        throw ServiceError(Code::InvalidArgument, "The time zone of the pattern is not known.");
    const QDate today = QDateTime::fromSecsSinceEpoch(now + kManila, Qt::UTC).date();
    std::vector<epg::Event> out;
    // Counts whole weeks: 14 days give starts at day 0 and day 7, while a kPatternDays of 10 would
    // give just the first. Keep it a multiple of 7.
    for (int week = 0; week < kPatternDays / 7; ++week) {
        const QDate first = today.addDays(week * 7);
        const QList<ExpandedItem> items = expandPattern(pattern, QDateTime(first, QTime(0, 0), Qt::UTC));
        // The expansion names an occurrence by day, start and length; the rule behind it
        // (for its texts) is the first one in order that makes such an item that day and
        // has not been used for it yet, which is how the expansion walked the rules.
        QDate day;
        std::vector<bool> used;
        for (const ExpandedItem& item : items) {
            const QDate date = item.date.date();
            // Relies on the items of one day standing together, as a date that came back later
            // would find its rules unused again. The default QDate is invalid, so the first item
            // also sizes the flags before they are indexed.
            if (date != day) {
                day = date;
                used.assign(size_t(pattern.rules_size()), false);
            }
            const epg::PatternRule* rule = nullptr;
            std::string where;
            if (item.oneOff) {
                for (const auto& e : pattern.exceptions())
                    if (qs(e.date()) == item.dateKey())
                        rule = &e.replacement();  // the later of two with the same date decides
                where = "Exception \"" + item.dateKey().toStdString() + "\": ";
            } else {
                // Two rules with the same start and length on a day are told apart by the flags:
                // the first item takes the earlier rule, the second the later one, each with its
                // own title.
                for (int i = 0; i < pattern.rules_size() && !rule; ++i)
                    if (!used[size_t(i)]
                        && ruleMakes(pattern.rules(i), date.dayOfWeek(), item.startMinute, item.durationMinutes)) {
                        used[size_t(i)] = true;
                        rule = &pattern.rules(i);
                        where = "Rule " + std::to_string(i + 1) + ": ";
                    }
            }
            if (!rule)
                continue;
            // A startMinute of 360 is 06:00 in the pattern's zone; for Asia/Manila that is 22:00
            // UTC of the day before.
            epg::Event e = eventOf(pattern, *rule, zone->instant(date, item.startMinute), item.durationMinutes);
            try {
                // One invalid programme fails the whole pattern; the prefix tells which rule,
                // counted from 1, or which exception it came from.
                checkEvent(e);
            } catch (const ServiceError& error) {
                throw ServiceError(Code::InvalidArgument, where + error.what());
            }
            out.push_back(std::move(e));
        }
    }
    std::stable_sort(out.begin(), out.end(), [](const epg::Event& a, const epg::Event& b) {
        return a.start().seconds() < b.start().seconds();
    });
    return out;
}

}  // namespace tavrel::server
