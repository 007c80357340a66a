/*
 * Checks the text-based draft behind the programme form without showing any window. A draft is
 * opened from an existing programme, a clicked time or the current time, then edited through
 * handlers that keep start, end and duration in step. Its build() then gives back either a refusal
 * message or a finished epg::Event. The data-driven tests pair a function that lists rows with one
 * that runs once per row, and the last test looks at what is carried over from the programme being
 * edited. Times are written as Manila wall-clock text throughout.
 */
#include <QTest>

#include "ui/timeline/event_draft.h"
#include "util/int64.h"
#include "util/manila.h"

// QTest stores table cells by meta type, so rules_data() and rules() need this declaration to pass
// whole drafts through the "draft" column.
Q_DECLARE_METATYPE(EventDraft)

namespace {
// The parse result is dereferenced unchecked, so pass only text in the form "2026-11-18 06:00",
// with optional seconds, that is known to parse.
QDateTime at(const QString& manilaText)
{
    return *manila::parseManilaDateTime(manilaText);
}

// The English title satisfies the title rule, so a row built on this draft is judged by its times
// unless it changes something else.
EventDraft titled(const QString& start, const QString& end)
{
    EventDraft d;
    d.titleEn = QStringLiteral("News");
    d.start = start;
    d.end = end;
    return d;
}

// Id, version, origin, lock, age rating and CRID all get values other than their defaults, so
// builtProgramme() can tell a kept field from a dropped one. Episode stays unset on purpose of the
// check that 0 reads as empty.
epg::Event programme(epg::Layer layer)
{
    epg::Event e;
    e.set_id("ev-1");
    e.set_channel_id("tv1");
    (*e.mutable_title())["en"] = "Morning news";
    (*e.mutable_synopsis())["tl"] = "Balita";
    *e.mutable_start() = int64::tsOf(at(QStringLiteral("2026-11-18 06:00")));
    *e.mutable_end() = int64::tsOf(at(QStringLiteral("2026-11-18 07:30")));
    e.set_layer(layer);
    e.set_origin("feed-a");
    e.set_min_age(13);
    e.set_crid("crid://x/1");
    e.set_version(7);
    e.set_locked(true);
    e.set_season(2);
    return e;
}
}  // namespace

class TestEventDraft : public QObject {
    Q_OBJECT
private slots:
    void openingTimes();
    void syncs_data();
    void syncs();
    void rules_data();
    void rules();
    void builtProgramme();
};

void TestEventDraft::openingTimes()
{
    // A new programme proposes now rounded down to the quarter hour, for 30 minutes.
    const EventDraft fresh = EventDraft::open(std::nullopt, std::nullopt, at(QStringLiteral("2026-11-18 14:52:41")));
    QCOMPARE(fresh.start, QStringLiteral("2026-11-18 14:45"));
    QCOMPARE(fresh.end, QStringLiteral("2026-11-18 15:15"));
    QCOMPARE(fresh.duration, QStringLiteral("30"));
    QVERIFY(fresh.lockNew);

    // With a start given, the current time is not needed and a null QDateTime will do. Thirty
    // minutes from 23:45 crosses midnight, so the date in the end text has to move as well.
    const EventDraft clicked = EventDraft::open(std::nullopt, at(QStringLiteral("2026-11-18 23:45")), QDateTime());
    QCOMPARE(clicked.start, QStringLiteral("2026-11-18 23:45"));
    QCOMPARE(clicked.end, QStringLiteral("2026-11-19 00:15"));

    // The duration is worked out from the stored times: 06:00 to 07:30 gives 90.
    const EventDraft existing = EventDraft::open(programme(epg::LAYER_FEED), std::nullopt, QDateTime());
    QCOMPARE(existing.start, QStringLiteral("2026-11-18 06:00"));
    QCOMPARE(existing.end, QStringLiteral("2026-11-18 07:30"));
    QCOMPARE(existing.duration, QStringLiteral("90"));
    QCOMPARE(existing.titleEn, QStringLiteral("Morning news"));
    QCOMPARE(existing.synTl, QStringLiteral("Balita"));
    QCOMPARE(existing.season, QStringLiteral("2"));
    QCOMPARE(existing.episode, QString());  // 0 reads as empty
}

// The "field" cell selects which handler syncs() calls, "typed" is the text handed to it, and the
// last two cells are the texts expected afterwards.
void TestEventDraft::syncs_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("duration");
    QTest::addColumn<QString>("end");
    // The draft starts at 10:00 for 30 minutes.
    QTest::newRow("duration 90 moves the end") << "duration"
                                               << "90"
                                               << "90"
                                               << "2026-11-18 11:30";
    // The blanks stay in the field as typed and are ignored only when the number is read: 10:00
    // plus 45 minutes is 10:45.
    QTest::newRow("duration with blanks") << "duration"
                                          << " 45 "
                                          << " 45 "
                                          << "2026-11-18 10:45";
    // Zero is no usable length, so the end keeps its opening value of 10:30 while the typed text
    // stays.
    QTest::newRow("duration 0 leaves the end") << "duration"
                                               << "0"
                                               << "0"
                                               << "2026-11-18 10:30";
    QTest::newRow("duration not a number") << "duration"
                                           << "1.5"
                                           << "1.5"
                                           << "2026-11-18 10:30";
    QTest::newRow("start moves the end, keeps the duration") << "start"
                                                             << "2026-11-18 12:15"
                                                             << "30"
                                                             << "2026-11-18 12:45";
    QTest::newRow("half-typed start changes nothing") << "start"
                                                      << "2026-11-18 12:"
                                                      << "30"
                                                      << "2026-11-18 10:30";
    QTest::newRow("end after the start sets the duration") << "end"
                                                           << "2026-11-18 12:00"
                                                           << "120"
                                                           << "2026-11-18 12:00";
    // The end is kept as typed, but the duration stays at 30 instead of turning into -60. The save
    // rules report the wrong order later.
    QTest::newRow("end before the start leaves the duration") << "end"
                                                              << "2026-11-18 09:00"
                                                              << "30"
                                                              << "2026-11-18 09:00";
    QTest::newRow("end equal to the start leaves the duration") << "end"
                                                                << "2026-11-18 10:00"
                                                                << "30"
                                                                << "2026-11-18 10:00";
}

void TestEventDraft::syncs()
{
    QFETCH(QString, field);
    QFETCH(QString, typed);
    QFETCH(QString, duration);
    QFETCH(QString, end);
    // Opening at 10:00 gives duration "30" and end "2026-11-18 10:30", the values that rows
    // expecting no change compare with.
    EventDraft d = EventDraft::open(std::nullopt, at(QStringLiteral("2026-11-18 10:00")), QDateTime());
    if (field == QLatin1String("duration"))
        d.durationChanged(typed);
    else if (field == QLatin1String("start"))
        d.startChanged(typed);
    else
        d.endChanged(typed);
    QCOMPARE(d.duration, duration);
    QCOMPARE(d.end, end);
}

void TestEventDraft::rules_data()
{
    QTest::addColumn<EventDraft>("draft");
    QTest::addColumn<QString>("message");  // empty: accepted
    const QString s = QStringLiteral("2026-11-18 06:00");
    const QString e = QStringLiteral("2026-11-18 07:00");

    // Spaces and a tab count as no title, in all three languages.
    EventDraft blank = titled(s, e);
    blank.titleEn = QStringLiteral("   ");
    blank.titleTl = QStringLiteral(" ");
    blank.titleCeb = QStringLiteral("\t");
    QTest::newRow("blank titles") << blank << EventDraft::noTitle;
    // One title in any of the languages is enough; English is not required.
    EventDraft cebuano = titled(s, e);
    cebuano.titleEn.clear();
    cebuano.titleCeb = QStringLiteral("Balita");
    QTest::newRow("Cebuano title only") << cebuano << QString();
    // The title rule comes first even when the times are wrong too.
    EventDraft both = titled(QStringLiteral("soon"), QStringLiteral("later"));
    both.titleEn.clear();
    QTest::newRow("title before times") << both << EventDraft::noTitle;
    QTest::newRow("start does not parse") << titled(QStringLiteral("18/11/2026 06:00"), e) << EventDraft::badStart;
    // Both times are unreadable here, and the start is the one reported.
    QTest::newRow("start before end rule") << titled(QStringLiteral("x"), QStringLiteral("y")) << EventDraft::badStart;
    // November has 30 days, so this text has the right shape but names no real date.
    QTest::newRow("end does not parse") << titled(s, QStringLiteral("2026-11-31 07:00")) << EventDraft::badEnd;
    QTest::newRow("end before start") << titled(s, QStringLiteral("2026-11-18 05:59")) << EventDraft::endBeforeStart;
    // A programme of zero length gets the same message as one that ends too early.
    QTest::newRow("end equals start") << titled(s, s) << EventDraft::endBeforeStart;
    // The limit is inclusive: 06:00 to 18:00 is 720 minutes and passes, while 18:01 makes 721 and
    // is refused.
    QTest::newRow("exactly 12 hours") << titled(s, QStringLiteral("2026-11-18 18:00")) << QString();
    QTest::newRow("12 hours and a minute") << titled(s, QStringLiteral("2026-11-18 18:01")) << EventDraft::tooLong;
    EventDraft negative = titled(s, e);
    negative.season = QStringLiteral("-1");
    QTest::newRow("season -1") << negative << EventDraft::badNumbers;
    EventDraft decimal = titled(s, e);
    decimal.season = QStringLiteral("1.5");
    QTest::newRow("season 1.5") << decimal << EventDraft::badNumbers;
    EventDraft episode = titled(s, e);
    episode.episode = QStringLiteral("three");
    QTest::newRow("episode in words") << episode << EventDraft::badNumbers;
    EventDraft huge = titled(s, e);
    // This is a valid whole number but lies above 2147483647, the largest signed 32-bit value, so
    // it must be refused rather than wrapped.
    huge.episode = QStringLiteral("99999999999");
    QTest::newRow("episode past the field") << huge << EventDraft::badNumbers;
    EventDraft spaced = titled(s, e);
    spaced.season = QStringLiteral(" 3 ");
    QTest::newRow("season with blanks") << spaced << QString();
}

void TestEventDraft::rules()
{
    QFETCH(EventDraft, draft);
    QFETCH(QString, message);
    const auto built = draft.build(QStringLiteral("tv1"), std::nullopt);
    // An accepted draft holds an event, so the string is fetched only if there is one; an
    // unexpected refusal then prints its message in the test output. In the other branch std::get
    // throws if the draft was accepted.
    if (message.isEmpty())
        QCOMPARE(std::holds_alternative<QString>(built) ? std::get<QString>(built) : QString(), QString());
    else
        QCOMPARE(std::get<QString>(built), message);
}

void TestEventDraft::builtProgramme()
{
    EventDraft d = titled(QStringLiteral("2026-11-18 06:00"), QStringLiteral("2026-11-18 07:00"));
    d.titleEn = QStringLiteral("  News  ");
    d.titleTl = QStringLiteral("Balita");
    d.synCeb = QStringLiteral(" Mga balita ");
    d.rating = QStringLiteral(" PG ");
    d.live = true;
    d.genre = QStringLiteral("urn:tva:metadata:cs:ContentCS:2010:1");

    // std::get throws if the draft is refused, so the draft above has to satisfy all the rules.
    const epg::Event fresh = std::get<epg::Event>(d.build(QStringLiteral("tv1"), std::nullopt));
    QCOMPARE(fresh.channel_id(), std::string("tv1"));
    QCOMPARE(fresh.title().at("en"), std::string("News"));
    QCOMPARE(fresh.title().at("tl"), std::string("Balita"));
    // A language left empty gets no entry in the map, rather than an entry with empty text. The
    // synopsis follows the same rule, hence its size of 1.
    QVERIFY(!fresh.title().contains("ceb"));
    QCOMPARE(fresh.synopsis().size(), size_t(1));
    QCOMPARE(fresh.synopsis().at("ceb"), std::string("Mga balita"));
    QCOMPARE(fresh.rating(), std::string("PG"));
    QCOMPARE(fresh.season(), 0);  // empty season is sent as 0
    QVERIFY(fresh.live());
    QCOMPARE(*int64::instant(fresh.start()), at(QStringLiteral("2026-11-18 06:00")));
    QCOMPARE(*int64::instant(fresh.end()), at(QStringLiteral("2026-11-18 07:00")));
    QVERIFY(fresh.id().empty());

    // Over a feed programme: a new hand edit, keeping only the age rating and CRID.
    const epg::Event overFeed = std::get<epg::Event>(d.build(QStringLiteral("tv1"), programme(epg::LAYER_FEED)));
    QVERIFY(overFeed.id().empty());
    QCOMPARE(overFeed.version(), 0);
    QCOMPARE(overFeed.min_age(), 13);
    QCOMPARE(overFeed.crid(), std::string("crid://x/1"));
    QCOMPARE(overFeed.layer(), epg::LAYER_UNSPECIFIED);

    // Over a hand edit: the same programme, at the version the sheet was opened with.
    const epg::Event overEdit = std::get<epg::Event>(d.build(QStringLiteral("tv1"), programme(epg::LAYER_OVERRIDE)));
    QCOMPARE(overEdit.id(), std::string("ev-1"));
    QCOMPARE(overEdit.version(), 7);
    // The draft was never told about the lock or the origin; both come from the programme passed
    // to build().
    QVERIFY(overEdit.locked());
    QCOMPARE(overEdit.layer(), epg::LAYER_OVERRIDE);
    QCOMPARE(overEdit.origin(), std::string("feed-a"));
}

// The draft needs no widgets, so a core application without a GUI is enough.
QTEST_GUILESS_MAIN(TestEventDraft)
#include "test_event_draft.moc"
