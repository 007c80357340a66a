/*
 * Turns a programme into the texts an edit form shows, and those texts back into a programme to
 * send. The texts are the only state: open() fills them, the change handlers re-parse start,
 * duration and end after an edit to keep them in step, and build() parses everything once more.
 * Times are read and written as Manila time, while the programme carries them as protobuf
 * timestamps. A broken rule comes back from build() as a translated message in place of the
 * programme.
 */
#include "ui/timeline/event_draft.h"

#include <QCoreApplication>

#include "state/schedule_store.h"
#include "util/int64.h"
#include "util/manila.h"
#include "util/std_string.h"

namespace {
// The context must stay the same as in the header's QT_TRANSLATE_NOOP marks; under another one the
// lookup finds nothing and returns the English source.
QString message(const char* sourceText)
{
    return QCoreApplication::translate("EventDraft", sourceText);
}

// A whole number of minutes above zero, blanks around allowed.
std::optional<qint64> positiveMinutes(const QString& text)
{
    bool ok = false;
    // The whole trimmed text must be a number: " 90 " gives 90, while "90 min" and "1.5" clear ok.
    const qint64 n = text.trimmed().toLongLong(&ok);
    // Past a century the end no longer formats as a four-digit year; no programme is near that.
    if (!ok || n <= 0 || n > 100LL * 366 * 24 * 60)
        return std::nullopt;
    return n;
}

// Empty reads 0; otherwise a whole number ≥ 0 that fits the protocol's field.
std::optional<int> wholeNumber(const QString& text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return 0;
    bool ok = false;
    // toInt also fails outside the range of int, so "3000000000" is refused rather than wrapped.
    const int n = t.toInt(&ok);
    if (!ok || n < 0)
        return std::nullopt;
    return n;
}

QString entry(const google::protobuf::Map<std::string, std::string>& map, const char* key)
{
    const auto it = map.find(key);
    return it == map.end() ? QString() : qstr(it->second);
}

// Zero is shown as an empty field, which wholeNumber() reads back as 0, so an unset season
// survives opening and saving.
QString numberOrEmpty(int n)
{
    return n != 0 ? QString::number(n) : QString();
}
}  // namespace

EventDraft EventDraft::open(const std::optional<epg::Event>& event, const std::optional<QDateTime>& start,
                            const QDateTime& now)
{
    EventDraft d;
    QDateTime from;
    QDateTime to;
    if (event) {
        d.titleEn = entry(event->title(), "en");
        d.titleTl = entry(event->title(), "tl");
        d.titleCeb = entry(event->title(), "ceb");
        d.synEn = entry(event->synopsis(), "en");
        d.synTl = entry(event->synopsis(), "tl");
        d.synCeb = entry(event->synopsis(), "ceb");
        d.rating = qstr(event->rating());
        d.series = qstr(event->series());
        d.season = numberOrEmpty(event->season());
        d.episode = numberOrEmpty(event->episode());
        d.genre = qstr(event->genre());
        d.live = event->live();
        // An unset or unreadable instant leaves an invalid QDateTime, which the formatting below
        // turns into an empty field.
        from = int64::instant(event->start()).value_or(QDateTime());
        to = int64::instant(event->end()).value_or(QDateTime());
    } else if (start) {
        from = *start;
    } else {
        // Manila is a whole number of hours from UTC, so a UTC quarter hour is a Manila one.
        const QDateTime utc = now.toUTC();
        const QTime t = utc.time();
        // Integer division drops the remainder: minute 44 gives 44 / 15 * 15 = 30, so 10:44:20
        // becomes 10:30:00.
        from = QDateTime(utc.date(), QTime(t.hour(), t.minute() / 15 * 15), Qt::UTC);
    }
    if (!event)
        to = from.addSecs(30 * 60);
    d.start = from.isValid() ? manila::fmtDateTime(from) : QString();
    d.end = to.isValid() ? manila::fmtDateTime(to) : QString();
    // Whole minutes only: 06:00 to 07:30 is 5400 seconds and shows 90, and leftover seconds are
    // dropped.
    d.duration = from.isValid() && to.isValid() ? QString::number(from.secsTo(to) / 60) : QString();
    return d;
}

void EventDraft::moveEnd()
{
    const auto from = manila::parseManilaDateTime(start);
    const auto minutes = positiveMinutes(duration);
    if (from && minutes)
        end = manila::fmtDateTime(from->addSecs(*minutes * 60));
}

void EventDraft::startChanged(const QString& text)
{
    start = text;
    moveEnd();
}

void EventDraft::durationChanged(const QString& text)
{
    duration = text;
    moveEnd();
}

void EventDraft::endChanged(const QString& text)
{
    // The text is stored before it is parsed, so a half-typed end stays as typed. An end at or
    // before the start leaves the old duration in place, and the next edit of the start moves the
    // end by that duration.
    end = text;
    const auto from = manila::parseManilaDateTime(start);
    const auto to = manila::parseManilaDateTime(end);
    if (from && to && *to > *from)
        duration = QString::number(from->secsTo(*to) / 60);
}

std::variant<epg::Event, QString> EventDraft::build(const QString& channelId,
                                                    const std::optional<epg::Event>& existing) const
{
    epg::Event e;
    // A blank language gets no map entry at all, which is why the empty() test below means that
    // all three titles are blank.
    const auto keep = [](google::protobuf::Map<std::string, std::string>* map, const char* key, const QString& text) {
        const QString t = text.trimmed();
        if (!t.isEmpty())
            (*map)[key] = t.toStdString();
    };
    keep(e.mutable_title(), "en", titleEn);
    keep(e.mutable_title(), "tl", titleTl);
    keep(e.mutable_title(), "ceb", titleCeb);
    if (e.title().empty())
        return message(noTitle);
    const auto from = manila::parseManilaDateTime(start);
    if (!from)
        return message(badStart);
    const auto to = manila::parseManilaDateTime(end);
    if (!to)
        return message(badEnd);
    if (!(*to > *from))
        return message(endBeforeStart);
    // Exactly 12 hours (43200 seconds) still passes; one minute more does not.
    if (from->secsTo(*to) > 12 * 3600)
        return message(tooLong);
    const auto seasonNumber = wholeNumber(season);
    const auto episodeNumber = wholeNumber(episode);
    if (!seasonNumber || !episodeNumber)
        return message(badNumbers);

    e.set_channel_id(channelId.toStdString());
    *e.mutable_start() = int64::tsOf(*from);
    *e.mutable_end() = int64::tsOf(*to);
    keep(e.mutable_synopsis(), "en", synEn);
    keep(e.mutable_synopsis(), "tl", synTl);
    keep(e.mutable_synopsis(), "ceb", synCeb);
    e.set_genre(genre.toStdString());
    e.set_rating(rating.trimmed().toStdString());
    e.set_series(series.trimmed().toStdString());
    e.set_season(*seasonNumber);
    e.set_episode(*episodeNumber);
    e.set_live(live);
    if (existing) {
        // The form has no field for these two, so without the copy a save would drop them.
        e.set_min_age(existing->min_age());
        e.set_crid(existing->crid());
        // For other layers the id and version stay unset, and the result stands as a new
        // programme.
        if (ScheduleStore::isOverride(*existing)) {
            e.set_id(existing->id());
            e.set_version(existing->version());
            e.set_locked(existing->locked());
            e.set_layer(existing->layer());
            e.set_origin(existing->origin());
        }
    }
    return e;
}
