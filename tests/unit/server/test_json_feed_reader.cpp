// Reading our JSON feed, RFC 3339 times, and the UTF-8 rule every feed format shares.
#include <QTest>

#include "feeds/feed_reader.h"
#include "feeds/json_feed_reader.h"
#include "feeds/utf8_check.h"
#include "feeds/xmltv_reader.h"

using namespace tavrel::server;

namespace {
// 2026-12-16 12:30:00 UTC
constexpr int64_t kNoonThirty = 1797424200;
}  // namespace

// Checks how feed text turns into programmes, from single time stamps up to whole documents. Times
// and UTF-8 are tested on their own functions, then readJsonFeed is tested for the fields it fills
// and the exact sentence it throws as FeedFormatError. The last slot goes through readFeed, which
// takes an optional kind and works the kind out from the text when none is given. Tables come from
// the _data slots, and -1 stands for "no value" in both tables that compare optional results.
class TestJsonFeedReader : public QObject {
    Q_OBJECT
private slots:
    void times_data();
    void times();
    void programmeFields();
    void brokenFeeds_data();
    void brokenFeeds();
    void utf8_data();
    void utf8();
    void kindFromDocument();
};

void TestJsonFeedReader::times_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<qint64>("expected");  // -1: not a time
    // 20:30 less the eight hours of offset is 12:30 UTC.
    QTest::newRow("offset") << "2026-12-16T20:30:00+08:00" << qint64(kNoonThirty);
    QTest::newRow("Z") << "2026-12-16T12:30:00Z" << qint64(kNoonThirty);
    // The fraction is dropped, as the result counts whole seconds.
    QTest::newRow("fraction") << "2026-12-16T12:30:00.250Z" << qint64(kNoonThirty);
    // A negative offset is added: 07:00 plus 5:30 is 12:30. The sign has to apply to the minutes
    // too; applied to the hours alone it would give 11:30.
    QTest::newRow("no seconds") << "2026-12-16T07:00-05:30" << qint64(kNoonThirty);
    // Without a zone the instant is unknown, so the text is refused instead of being read as UTC.
    QTest::newRow("no zone") << "2026-12-16T12:30:00" << qint64(-1);
    QTest::newRow("XMLTV time") << "20261216203000 +0800" << qint64(-1);
    QTest::newRow("February 30") << "2026-02-30T12:00:00Z" << qint64(-1);
    QTest::newRow("offset too large") << "2026-12-16T12:30:00+15:00" << qint64(-1);
    QTest::newRow("trailing text") << "2026-12-16T12:30:00Zx" << qint64(-1);
}

void TestJsonFeedReader::times()
{
    QFETCH(QString, text);
    QFETCH(qint64, expected);
    const auto parsed = parseRfc3339(text.toStdString());
    // An empty optional becomes -1. That is also a real instant, one second before the epoch, so a
    // row for a valid time must not use it.
    QCOMPARE(parsed ? qint64(*parsed) : qint64(-1), expected);
}

void TestJsonFeedReader::programmeFields()
{
    // The raw string needs its own delimiter, json, because the text contains a bracket followed
    // by a quote in "(Tagalog)", which would end a plain raw string early.
    const Feed feed = readJsonFeed(R"json({
  "channels": [{"id": "kusina", "name": "Kusina Channel"}],
  "programmes": [
    {"channel": "kusina", "start": "2026-12-16T20:30:00+08:00", "stop": "2026-12-16T21:30:00+08:00",
     "title": {"en": "Lutong Bahay", "tl": "Lutong Bahay (Tagalog)"}, "synopsis": "Adobo & sinigang.",
     "genre": "lifestyle", "rating": "G", "series": "Lutong Bahay", "season": 3, "episode": 5, "live": true,
     "producer": "ignored"},
    {"channel": "other", "start": "2026-12-16T12:30:00Z", "stop": "2026-12-16T13:00:00Z", "title": "Elsewhere"}
  ]
})json");
    // The channel "other" appears only in a programme. It is not added to the channel list, and
    // its programme is still kept.
    QCOMPARE(feed.channels.size(), size_t(1));
    QCOMPARE(feed.channels[0].displayName, std::string("Kusina Channel"));
    const auto kusina = feed.programmesOf("kusina");
    QCOMPARE(kusina.size(), size_t(1));
    const auto& e = kusina[0];
    // Both times are written at +08:00 and come out in UTC seconds.
    QCOMPARE(e.start().seconds(), kNoonThirty);
    QCOMPARE(e.end().seconds(), kNoonThirty + 3600);
    QCOMPARE(e.title().at("tl"), std::string("Lutong Bahay (Tagalog)"));
    // The synopsis was a plain string, not an object by language, and such text goes under "en".
    // The ampersand passes through unchanged.
    QCOMPARE(e.synopsis().at("en"), std::string("Adobo & sinigang."));
    QCOMPARE(e.genre(), std::string("lifestyle"));
    QCOMPARE(e.series(), std::string("Lutong Bahay"));
    QCOMPARE(e.season(), 3);
    QCOMPARE(e.episode(), 5);
    QVERIFY(e.live());
    // Grouping uses the id named in the programme, so a channel that was not declared can be
    // looked up as well.
    QCOMPARE(feed.byChannel().at("other").front()->event().title().at("en"), std::string("Elsewhere"));
}

// These messages are compared in full, so a change of wording in the reader has to be repeated
// here. Programmes are counted from 1 in them.
void TestJsonFeedReader::brokenFeeds_data()
{
    QTest::addColumn<QString>("document");
    QTest::addColumn<QString>("message");
    // A document of nothing but white space counts as empty and does not reach the JSON syntax
    // error.
    QTest::newRow("empty") << " \n"
                           << "The feed is empty.";
    QTest::newRow("cut off")
        << "{\"programmes\": [\n{\"channel\": \"a\",\n"
        << "The feed is not valid JSON: line 3: syntax error while parsing object key - unexpected "
           "end of input; expected string literal.";
    QTest::newRow("no programmes") << "{\"items\": []}"
                                   << "The feed is not a valid JSON feed: it has no \"programmes\" list.";
    QTest::newRow("no channel")
        << R"({"programmes": [{"start": "2026-12-16T12:30:00Z", "stop": "2026-12-16T13:30:00Z"}]})"
        << "The feed is not a valid JSON feed: programme 1 has no channel.";
    QTest::newRow("bad start")
        << R"({"programmes": [{"channel": "a", "start": "tonight", "stop": "2026-12-16T13:30:00Z"}]})"
        << "The feed is not a valid JSON feed: programme 1 has the start \"tonight\", which is not a time such as "
           "\"2026-12-16T20:30:00+08:00\".";
    // Start and stop are equal here, so a programme of no length is refused with the same sentence
    // as a reversed one.
    QTest::newRow("stop before start")
        << R"({"programmes": [{"channel": "a", "start": "2026-12-16T12:30:00Z", "stop": "2026-12-16T12:30:00Z"}]})"
        << "The feed is not a valid JSON feed: programme 1 stops before it starts.";
    // A number in quotes is not converted, even though "3" would be in range.
    QTest::newRow("season as text")
        << R"({"programmes": [{"channel": "a", "start": "2026-12-16T12:30:00Z", "stop": "2026-12-16T13:30:00Z", "season": "3"}]})"
        << "The feed is not a valid JSON feed: programme 1 has a \"season\" that is not a whole number from 0 to "
           "1000000.";
}

void TestJsonFeedReader::brokenFeeds()
{
    QFETCH(QString, document);
    QFETCH(QString, message);
    try {
        readJsonFeed(document.toStdString());
        QFAIL("read a broken feed");
    } catch (const FeedFormatError& e) {
        QCOMPARE(QString::fromStdString(e.what()), message);
    }
}

// firstBad is the offset of the byte where the bad sequence begins, not of the byte that gives it
// away.
void TestJsonFeedReader::utf8_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("firstBad");  // -1: valid
    QTest::newRow("ascii") << QByteArray("plain") << -1;
    QTest::newRow("two, three and four bytes") << QByteArray("\xc3\xb1 \xe2\x82\xac \xf0\x9f\x93\xba") << -1;
    // The literal is split because a hex escape takes in as many hex digits as follow, and the a
    // of "ana" is one. f1 opens a four-byte sequence that does not continue, so the offset is 2.
    QTest::newRow("latin-1") << QByteArray("Ma\xf1"
                                           "ana")
                             << 2;
    // c0 af is a two-byte spelling of the slash, which needs only one byte.
    QTest::newRow("overlong slash") << QByteArray("a\xc0\xaf") << 1;
    // Decodes to U+D800, half of a surrogate pair.
    QTest::newRow("surrogate") << QByteArray("\xed\xa0\x80") << 0;
    // Decodes to U+110000, one past the last code point.
    QTest::newRow("above U+10FFFF") << QByteArray("\xf4\x90\x80\x80") << 0;
    // The first two bytes of a three-byte sequence. The offset is 3, where the sequence starts,
    // not 5, where the text ends.
    QTest::newRow("cut off") << QByteArray("ok \xe2\x82") << 3;
    QTest::newRow("stray continuation") << QByteArray("\x80") << 0;
    // Long ASCII runs are skipped a word at a time: a bad byte after one, or inside the
    // word after a valid sequence, is still found.
    QTest::newRow("after a long ASCII run") << QByteArray("twenty-one bytes long\xf1 and more ASCII") << 21;
    // Two letters, two bytes for one character and nine more letters come before ff: 2 + 2 + 9 =
    // 13.
    QTest::newRow("inside a word") << QByteArray("ab\xc3\xb1"
                                                 "cdefghijk\xff"
                                                 "mnop")
                                   << 13;
}

void TestJsonFeedReader::utf8()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, firstBad);
    const auto bad = firstInvalidUtf8(std::string_view(bytes.constData(), size_t(bytes.size())));
    QCOMPARE(bad ? int(*bad) : -1, firstBad);
}

void TestJsonFeedReader::kindFromDocument()
{
    // Both formats refuse another encoding with the same sentence, naming the line.
    const std::string latin1 = "{\"programmes\": [\n{\"channel\": \"Ma\xf1"
                               "ana\"}]}";
    // The empty optional makes readFeed choose the kind from the text. Both passes must end in the
    // same sentence, so the encoding fault is reported the same way whether or not the kind was
    // given.
    for (auto kind : {std::optional<FeedKind>(), std::optional(FeedKind::Json)}) {
        try {
            readFeed(kind, latin1);
            QFAIL("read a Latin-1 feed");
        } catch (const FeedFormatError& e) {
            QCOMPARE(std::string(e.what()),
                     std::string("The feed is not valid UTF-8: line 2 has bytes in another encoding."));
        }
    }
    // Case and surrounding spaces are ignored, and "json-api" is accepted as a name for the JSON
    // kind.
    QVERIFY(feedKindOf(" JSON-API ") == FeedKind::Json);
    QVERIFY(feedKindOf("xmltv") == FeedKind::Xmltv);
    QVERIFY(!feedKindOf("rss"));
    // With no kind given, the leading tag has to lead to the XMLTV reader. The times carry no
    // offset, which that format accepts, whereas parseRfc3339 needs a zone.
    const Feed xml = readFeed(std::nullopt, "<tv><programme channel=\"a\" start=\"20261216123000\" "
                                            "stop=\"20261216133000\"><title>X</title></programme></tv>");
    QCOMPARE(xml.programmes.size(), size_t(1));
}

// Runs the slots under a QCoreApplication, without a display.
QTEST_GUILESS_MAIN(TestJsonFeedReader)
#include "test_json_feed_reader.moc"
