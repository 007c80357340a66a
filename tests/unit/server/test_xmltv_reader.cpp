// Reading XMLTV: times with and without offsets, the programme fields we keep, stops taken
// from the next programme, and a sentence naming the line for each kind of broken file.
#include <QTest>

#include "feeds/xmltv_reader.h"

using namespace tavrel::server;

namespace {
// 2026-12-16 12:30:00 UTC
constexpr int64_t kNoonThirty = 1797424200;
}  // namespace

// parseXmltvTime is tested alone through a table; the other tests hand whole documents to
// readXmltv and check either the resulting feed or the exact error text.
class TestXmltvReader : public QObject {
    Q_OBJECT
private slots:
    void times_data();
    void times();
    void programmeFields();
    void missingStopEndsAtNextProgramme();
    void brokenFiles_data();
    void brokenFiles();
};

void TestXmltvReader::times_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<qint64>("expected");  // -1: not a time
    // The offset is subtracted to reach UTC: 20:30 less 8 hours is 12:30.
    QTest::newRow("offset") << "20261216203000 +0800" << qint64(kNoonThirty);
    QTest::newRow("no space before offset") << "20261216203000+0800" << qint64(kNoonThirty);
    // A negative offset adds instead, minutes included: 07:00 plus 5:30 is 12:30.
    QTest::newRow("negative offset") << "20261216070000 -0530" << qint64(kNoonThirty);
    QTest::newRow("no offset is UTC") << "20261216123000" << qint64(kNoonThirty);
    // Twelve digits are enough, with the seconds taken as zero; the ten digits of the "short" row
    // are not.
    QTest::newRow("minutes only") << "202612161230 +0000" << qint64(kNoonThirty);
    QTest::newRow("leap day") << "20280229000000 +0000" << qint64(1835395200);
    // 2027 is not a leap year. The date must be refused, not rolled over to 1 March.
    QTest::newRow("no leap day") << "20270229000000 +0000" << qint64(-1);
    QTest::newRow("hour 24") << "20261216240000 +0800" << qint64(-1);
    QTest::newRow("month 13") << "20261316120000" << qint64(-1);
    QTest::newRow("short") << "2026121612" << qint64(-1);
    QTest::newRow("letters") << "2026121612300x" << qint64(-1);
    // Zone names are refused, not ignored: reading this as UTC would shift the programme by hours
    // without a word.
    QTest::newRow("named zone") << "20261216123000 PHT" << qint64(-1);
    QTest::newRow("offset too large") << "20261216123000 +1500" << qint64(-1);
    QTest::newRow("empty") << "" << qint64(-1);
}

void TestXmltvReader::times()
{
    QFETCH(QString, text);
    QFETCH(qint64, expected);
    const auto parsed = parseXmltvTime(text.toStdString());
    // An empty result becomes -1, so one comparison serves both the valid and the refused rows.
    QCOMPARE(parsed ? qint64(*parsed) : qint64(-1), expected);
}

void TestXmltvReader::programmeFields()
{
    // The document starts right after the opening parenthesis because an XML declaration must be
    // the very first thing in the text.
    const auto feed = readXmltv(R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE tv SYSTEM "xmltv.dtd">
<tv generator-info-name="test">
  <channel id="kusina"><display-name>Kusina Channel</display-name></channel>
  <programme channel="kusina" start="20261216203000 +0800" stop="20261216213000 +0800">
    <title lang="en"> Lutong Bahay </title>
    <title lang="tl">Lutong Bahay (Tagalog)</title>
    <title lang="en">A second English title</title>
    <desc>Adobo &amp; sinigang.</desc>
    <category lang="en">Cooking</category>
    <category lang="en">Lifestyle</category>
    <episode-num system="onscreen">S3E5</episode-num>
    <episode-num system="xmltv_ns">2.4/10.</episode-num>
    <rating system="MTRCB"><value>G</value></rating>
  </programme>
  <programme channel="other" start="20261216203000 +0800" stop="20261216210000 +0800">
    <title>Elsewhere</title>
  </programme>
</tv>)");
    // The programme on "other" does not create a channel: channels come from channel elements,
    // while both programmes are kept.
    QCOMPARE(feed.channels.size(), size_t(1));
    QCOMPARE(feed.channels[0].id, std::string("kusina"));
    QCOMPARE(feed.channels[0].displayName, std::string("Kusina Channel"));
    QCOMPARE(feed.programmes.size(), size_t(2));

    const auto kusina = feed.programmesOf("kusina");
    QCOMPARE(kusina.size(), size_t(1));
    const auto& e = kusina[0];
    QCOMPARE(e.start().seconds(), kNoonThirty);
    QCOMPARE(e.end().seconds(), kNoonThirty + 3600);
    // Surrounding spaces are trimmed, and of two titles in one language the first is kept.
    QCOMPARE(e.title().at("en"), std::string("Lutong Bahay"));
    QCOMPARE(e.title().at("tl"), std::string("Lutong Bahay (Tagalog)"));
    // The desc has no lang attribute, and its text is filed under "en".
    QCOMPARE(e.synopsis().at("en"), std::string("Adobo & sinigang."));
    // There is room for one genre, and the first category takes it.
    QCOMPARE(e.genre(), std::string("Cooking"));
    QCOMPARE(e.rating(), std::string("G"));
    // Both episode-num forms say the same: S3E5 directly, and xmltv_ns counting from zero, so
    // 2.4/10. means season 2 + 1 and episode 4 + 1, with 10 as the total.
    QCOMPARE(e.season(), 3);
    QCOMPARE(e.episode(), 5);
    // The reader leaves both ids unset; the channel is known through programmesOf().
    QVERIFY(e.id().empty() && e.channel_id().empty());
    QVERIFY(feed.programmesOf("nobody").empty());
}

void TestXmltvReader::missingStopEndsAtNextProgramme()
{
    // Out of order in the file; the other channel's programme does not end this one.
    const auto feed = readXmltv(R"(<tv>
  <programme channel="a" start="20261216140000 +0000"><title>Third</title></programme>
  <programme channel="a" start="20261216123000 +0000"><title>First</title></programme>
  <programme channel="b" start="20261216130000 +0000" stop="20261216150000 +0000"><title>B</title></programme>
  <programme channel="a" start="20261216133000 +0000" stop="20261216140000 +0000"><title>Second</title></programme>
  <programme channel="a" start="20261216150000 +0000" stop="20261216160000 +0000"><title>Fourth</title></programme>
</tv>)");
    // The list comes back sorted by start, which finding the next programme also depends on.
    const auto a = feed.programmesOf("a");
    QCOMPARE(a.size(), size_t(4));
    QCOMPARE(a[0].title().at("en"), std::string("First"));
    // First runs from 12:30 to Second's start at 13:30. Ending it at B's start of 13:00 would give
    // 1800 seconds instead.
    QCOMPARE(a[0].end().seconds(), kNoonThirty + 3600);
    QCOMPARE(a[2].title().at("en"), std::string("Third"));
    // Third ends when Fourth starts, at 15:00, two and a half hours after 12:30.
    QCOMPARE(a[2].end().seconds(), kNoonThirty + 9000);
}

void TestXmltvReader::brokenFiles_data()
{
    QTest::addColumn<QString>("document");
    QTest::addColumn<QString>("message");
    // Whitespace alone counts as empty, and gets its own sentence instead of an XML error.
    QTest::newRow("empty") << "\n  \n"
                           << "The feed is empty.";
    // The line named is that of the closing tag where the mismatch shows, not the line of the
    // unclosed programme.
    QTest::newRow("not XML") << "<tv>\n<programme channel=\"a\">\n</tv>"
                             << "The feed is not valid XMLTV: line 3: start-end tags mismatch.";
    QTest::newRow("not XMLTV") << "<rss/>"
                               << "The feed is not valid XMLTV: its root element is <rss>, not <tv>.";
    // Programmes are numbered from 1, which is a separate count from the line.
    QTest::newRow("no channel") << "<tv>\n<programme start=\"20261216123000\" stop=\"20261216133000\"/>\n</tv>"
                                << "The feed is not valid XMLTV: line 2: programme 1 has no channel attribute.";
    // A valid programme comes first, so the row proves that both the programme number and the line
    // advance.
    QTest::newRow("bad start")
        << "<tv>\n<programme channel=\"a\" start=\"20261216123000\" stop=\"20261216133000\"/>\n"
           "<programme channel=\"a\" start=\"2026-12-16 13:30\" stop=\"20261216143000\"/>\n</tv>"
        << "The feed is not valid XMLTV: line 3: programme 2 has the start \"2026-12-16 13:30\", which is not an "
           "XMLTV time such as \"20261216203000 +0800\".";
    QTest::newRow("bad stop")
        << "<tv><programme channel=\"a\" start=\"20261216123000\" stop=\"soon\"/></tv>"
        << "The feed is not valid XMLTV: line 1: programme 1 has the stop \"soon\", which is not an XMLTV time such "
           "as \"20261216213000 +0800\".";
    // Start and stop are equal here: a programme of no length is refused just like one that ends
    // early.
    QTest::newRow("stop before start")
        << "<tv><programme channel=\"a\" start=\"20261216123000\" stop=\"20261216123000\"/></tv>"
        << "The feed is not valid XMLTV: line 1: programme 1 stops before it starts.";
    // Channel b does start something later, but that cannot end a programme on channel a. The line
    // is that of the programme lacking a stop.
    QTest::newRow("last without stop")
        << "<tv>\n<programme channel=\"a\" start=\"20261216123000\"/>\n"
           "<programme channel=\"b\" start=\"20261216133000\" stop=\"20261216143000\"/>\n</tv>"
        << "The feed is not valid XMLTV: line 2: the programme has no stop time and no later programme on its "
           "channel to end it.";
}

void TestXmltvReader::brokenFiles()
{
    QFETCH(QString, document);
    QFETCH(QString, message);
    try {
        readXmltv(document.toStdString());
        QFAIL("read a broken file");
    } catch (const FeedFormatError& e) {
        // The whole sentence is compared, so a change of wording in the reader needs the same
        // change in the table above.
        QCOMPARE(QString::fromStdString(e.what()), message);
    }
}

QTEST_GUILESS_MAIN(TestXmltvReader)
#include "test_xmltv_reader.moc"
