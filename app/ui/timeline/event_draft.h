#pragma once

#include <optional>
#include <variant>

#include <QDateTime>
#include <QString>

#include "api/wire/schedule.h"

// What the event sheet's fields hold, as typed, and the rules that turn it into a
// programme to send. Start, duration and end are kept in step as the user types; a value
// that does not parse yet changes nothing, so the user can keep typing.
struct EventDraft {
    QString titleEn, titleTl, titleCeb;
    QString synEn, synTl, synCeb;
    QString start, duration, end;
    QString genre;
    QString rating, series, season, episode;
    bool live = false;
    bool lockNew = true;

    bool operator==(const EventDraft&) const = default;

    // The fields for `event`, or for a new programme at `start` (else now, rounded down
    // to a quarter hour) lasting 30 minutes.
    static EventDraft open(const std::optional<epg::Event>& event, const std::optional<QDateTime>& start,
                           const QDateTime& now);

    // The start moved: the end follows, the duration stays.
    void startChanged(const QString& text);
    // The duration changed: the end follows.
    void durationChanged(const QString& text);
    // The end moved: the duration follows when the end is after the start.
    void endChanged(const QString& text);

    // The programme to send for the sheet's channel, or the message of the first rule
    // the fields break. Over an existing programme its age rating and CRID carry over,
    // and over a hand edit also its identity, version, lock, layer and origin.
    std::variant<epg::Event, QString> build(const QString& channelId, const std::optional<epg::Event>& existing) const;

    // Source texts; build() hands them out translated.
    static constexpr const char* noTitle =
        QT_TRANSLATE_NOOP("EventDraft", "Give the programme a title (English, Tagalog or Cebuano).");
    static constexpr const char* badStart =
        QT_TRANSLATE_NOOP("EventDraft", "The start must look like 2026-11-18 06:00 (Manila time).");
    static constexpr const char* badEnd =
        QT_TRANSLATE_NOOP("EventDraft", "The end must look like 2026-11-18 07:00 (Manila time).");
    static constexpr const char* endBeforeStart = QT_TRANSLATE_NOOP("EventDraft", "The end must be after the start.");
    static constexpr const char* tooLong = QT_TRANSLATE_NOOP("EventDraft", "A programme can last at most 12 hours.");
    static constexpr const char* badNumbers = QT_TRANSLATE_NOOP("EventDraft", "Season and episode are whole numbers.");

private:
    void moveEnd();
};
