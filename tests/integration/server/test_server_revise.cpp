// `admin revise` against a running server: an XMLTV file becomes a pending revision that the
// server lists at once, a newer one supersedes it, accepting it flags the locked hand edit
// it changes and announces the changes; broken input stores nothing and says why.
#include <QDateTime>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>
#include <QXmlStreamWriter>

#include <set>

#include "guide_client.h"
#include "test_server.h"
#include "watcher.h"

namespace epg = veltrum::epg::v1;
using tavrel::test::GuideClient;
using tavrel::test::TestServer;
using tavrel::test::Watcher;

namespace {

constexpr int64_t kDay = 24 * 3600;
constexpr const char* kChannel = "kusina";  // review mode, no hand edits in the demo

// What one run of the admin command left behind. The exit code stays at -1 when the feed file
// could not be written or the command did not finish, so such a run matches neither the 0 nor the
// 1 the tests look for.
struct Run {
    int exitCode = -1;
    QString out;
    QString err;
};

// Manila time as XMLTV writes it.
QString xmltvTime(int64_t seconds)
{
    // Moves the moment forward by 8 hours and prints it as if it were UTC, which gives Manila's
    // clock, then names the offset. Second 0 becomes "19700101080000 +0800".
    return QDateTime::fromSecsSinceEpoch(seconds + 8 * 3600, Qt::UTC).toString("yyyyMMddHHmmss") + " +0800";
}

// Writes the programmes as an XMLTV feed, with the elements in the order of the XMLTV DTD. The
// fields the server compares have to survive the trip: the test below expects exactly one changed
// programme, and a field lost here would make others count as changed too. The channel is an
// argument, not taken from the events, so that a file can name a different channel.
QByteArray xmltv(const std::vector<epg::Event>& programmes, const QString& channel)
{
    QByteArray out;
    QXmlStreamWriter w(&out);
    w.setAutoFormatting(true);
    w.writeStartDocument();
    w.writeStartElement("tv");
    for (const auto& e : programmes) {
        w.writeStartElement("programme");
        w.writeAttribute("channel", channel);
        w.writeAttribute("start", xmltvTime(e.start().seconds()));
        w.writeAttribute("stop", xmltvTime(e.end().seconds()));
        // Title and synopsis are both maps from language to text, so one loop writes them, with
        // one element for each language.
        for (const char* element : {"title", "desc"}) {
            const auto& texts = std::string_view(element) == "title" ? e.title() : e.synopsis();
            for (const auto& [lang, text] : texts) {
                w.writeStartElement(element);
                w.writeAttribute("lang", QString::fromStdString(lang));
                w.writeCharacters(QString::fromStdString(text));
                w.writeEndElement();
            }
        }
        if (!e.genre().empty())
            w.writeTextElement("category", QString::fromStdString(e.genre()));
        // Episode 0 stands for no episode number. Written out it would become -1.
        if (e.episode() > 0) {
            w.writeStartElement("episode-num");
            w.writeAttribute("system", "xmltv_ns");
            // The xmltv_ns system counts from zero and has the form season.episode.part. Episode 5
            // is written as ".4.", with season and part left empty.
            w.writeCharacters(QStringLiteral(".%1.").arg(e.episode() - 1));
            w.writeEndElement();
        }
        if (!e.rating().empty()) {
            w.writeStartElement("rating");
            w.writeTextElement("value", QString::fromStdString(e.rating()));
            w.writeEndElement();
        }
        w.writeEndElement();
    }
    // Also closes the <tv> element, which is still open at this point.
    w.writeEndDocument();
    return out;
}

}  // namespace

class TestServerRevise : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void revisedFeedIsReviewedAndAccepted();
    void brokenInputStoresNothing();

private:
    // Runs `admin revise` as a process of its own on the data directory of the server that is
    // running.
    Run revise(const QString& channel, const QByteArray& file);
    std::vector<epg::Revision> revisions(epg::RevisionStatus status);

    std::unique_ptr<TestServer> m_server;
    std::unique_ptr<GuideClient> m_scheduler;
    // Numbers the feed files, so each run reads a file of its own: feed-1.xml, feed-2.xml and so
    // on.
    int m_files = 0;
};

void TestServerRevise::initTestCase()
{
    m_server = std::make_unique<TestServer>();
    QVERIFY(m_server->start());
    m_scheduler = std::make_unique<GuideClient>(m_server->epg(), m_server->login("scheduler"));
}

Run TestServerRevise::revise(const QString& channel, const QByteArray& file)
{
    const QString path = m_server->dataDir() + QStringLiteral("/../feed-%1.xml").arg(++m_files);
    QFile f(path);
    // A short write counts as a failure too, since a feed cut off in the middle would test
    // something else.
    if (!f.open(QIODevice::WriteOnly) || f.write(file) != file.size())
        return {};
    // Closing writes out what QFile still holds in its buffer, so it has to come before the
    // command reads the file.
    f.close();
    QProcess admin;
    // The environment must name the server program in TAVREL_SERVER. Without it the process does
    // not start, the wait below fails and the exit code stays at -1.
    admin.start(qEnvironmentVariable("TAVREL_SERVER"),
                {"admin", "--data", m_server->dataDir(), "revise", channel, path});
    if (!admin.waitForFinished(60000))
        return {};
    // Trimming takes off the final line break, so the output can be compared with one whole line
    // or with nothing.
    return {admin.exitCode(), QString::fromUtf8(admin.readAllStandardOutput()).trimmed(),
            QString::fromUtf8(admin.readAllStandardError()).trimmed()};
}

// Lists the revisions of kChannel with the given status, or with any status when it is
// UNSPECIFIED. A failed request gives an empty list.
std::vector<epg::Revision> TestServerRevise::revisions(epg::RevisionStatus status)
{
    epg::ListRevisionsRequest req;
    req.set_channel_id(kChannel);
    req.set_status(status);
    epg::ListRevisionsResponse resp;
    if (!m_scheduler->revisions(req, &resp).ok())
        return {};
    return {resp.revisions().begin(), resp.revisions().end()};
}

void TestServerRevise::revisedFeedIsReviewedAndAccepted()
{
    // The channel's whole feed as the server has it, for a file that changes one programme.
    const int64_t now = tavrel::test::nowSeconds();
    epg::GetScheduleResponse schedule;
    QVERIFY(m_scheduler->schedule(kChannel, now, now + 16 * kDay, &schedule).ok());
    // Only the feed layer goes into the file. A feed programme left out would be reported as
    // removed, and a programme from another layer as added.
    std::vector<epg::Event> feed;
    for (const auto& e : schedule.events())
        if (e.layer() == epg::LAYER_FEED)
            feed.push_back(e);
    QVERIFY(feed.size() > 100);
    // Finds the first feed programme that starts at least two days from now. The loop has no end
    // check of its own, so the feed must reach past that point.
    size_t target = 0;
    while (feed[target].start().seconds() < now + 2 * kDay)
        ++target;
    // Copied before the title is changed. The id and times are needed again after the revision is
    // accepted.
    const epg::Event programme = feed[target];

    // A locked hand edit over the start of that programme.
    epg::Event locked;
    // The edit covers only the first 15 minutes. The programme has to be longer than that to
    // remain visible in the schedule, because its new title is read from there at the end.
    QVERIFY(m_scheduler
                ->create(m_scheduler->programme(kChannel, programme.start().seconds(),
                                                programme.start().seconds() + 900, "Held by hand"),
                         true, &locked)
                .ok());

    // Captures the revision id and the programme count. It is anchored at both ends, so additional
    // output makes the match fail as well.
    const QRegularExpression line("^revision (\\d+) pending: (\\d+) programmes, 0 added, 1 changed, 0 removed; "
                                  "checks passed$");
    (*feed[target].mutable_title())["en"] = "Changed by the feed";
    const Run first = revise(kChannel, xmltv(feed, kChannel));
    QCOMPARE(first.exitCode, 0);
    const auto firstMatch = line.match(first.out);
    QVERIFY2(firstMatch.hasMatch(), qPrintable(first.out + " / " + first.err));
    // The count is that of the whole file, not only of what changed.
    QCOMPARE(firstMatch.captured(2).toULongLong(), qulonglong(feed.size()));
    const int64_t firstId = firstMatch.captured(1).toLongLong();

    // The running server lists it at once, with its checks.
    auto pending = revisions(epg::REVISION_STATUS_PENDING);
    QCOMPARE(pending.size(), size_t(1));
    QCOMPARE(pending[0].id(), firstId);
    QCOMPARE(pending[0].checks_size(), 7);
    QVERIFY(pending[0].checks_passed());

    // A newer file supersedes it.
    (*feed[target].mutable_title())["en"] = "Changed again";
    const Run second = revise(kChannel, xmltv(feed, kChannel));
    const auto secondMatch = line.match(second.out);
    QVERIFY2(secondMatch.hasMatch(), qPrintable(second.out + " / " + second.err));
    const int64_t secondId = secondMatch.captured(1).toLongLong();
    QVERIFY(secondId > firstId);
    // Still a single pending revision: the second file took the place of the first and did not
    // join it in the queue.
    pending = revisions(epg::REVISION_STATUS_PENDING);
    QCOMPARE(pending.size(), size_t(1));
    QCOMPARE(pending[0].id(), secondId);
    const auto superseded = revisions(epg::REVISION_STATUS_SUPERSEDED);
    QVERIFY(!superseded.empty());
    // Lists come newest first, so the revision just superseded is at the front even if the channel
    // has older ones.
    QCOMPARE(superseded[0].id(), firstId);

    // Accepting it through the service flags the locked edit and tells the watchers.
    Watcher watcher(m_server->epg(), m_server->login("viewer"), {"event", "revision"});
    epg::ChangeEvent ev;
    // Waits until the stream is ready before accepting, otherwise the changes could be announced
    // before anyone listens.
    QVERIFY(watcher.next(&ev));
    QCOMPARE(ev.kind(), epg::CHANGE_EVENT_KIND_READY);
    epg::Revision accepted;
    QVERIFY(m_scheduler->accept(secondId, pending[0].version(), &accepted).ok());
    QCOMPARE(accepted.status(), epg::REVISION_STATUS_ACCEPTED);

    // A set, because the announcements may come in any order and may repeat. The loop stops at
    // three different ones or when the watcher has no more, and in the second case the comparison
    // fails and shows which arrived.
    std::set<std::pair<std::string, std::string>> announced;
    while (announced.size() < 3 && watcher.next(&ev))
        announced.insert({ev.object_type(), ev.object_id()});
    QCOMPARE(announced,
             (std::set<std::pair<std::string, std::string>>{
                 {"event", programme.id()}, {"event", locked.id()}, {"revision", std::to_string(secondId)}}));
    watcher.cancel();
    watcher.finish();

    QVERIFY(m_scheduler->schedule(kChannel, programme.start().seconds(), programme.end().seconds(), &schedule).ok());
    std::map<std::string, epg::Event> byId;
    for (const auto& e : schedule.events())
        byId[e.id()] = e;
    QVERIFY(byId.count(locked.id()) && byId.count(programme.id()));
    // The locked edit stays in the schedule and is only flagged, while the programme under it
    // takes the title from the second file, not the first.
    QVERIFY(byId[locked.id()].conflict());
    QCOMPARE(byId[programme.id()].title().at("en"), std::string("Changed again"));
}

void TestServerRevise::brokenInputStoresNothing()
{
    // Counts revisions of every status, so one stored as rejected or superseded would be noticed
    // as well as a pending one.
    const size_t before = revisions(epg::REVISION_STATUS_UNSPECIFIED).size();
    const int64_t t = tavrel::test::nowSeconds() + kDay;
    epg::Event one = m_scheduler->programme(kChannel, t, t + 1800, "One");
    const QByteArray good = xmltv({one}, kChannel);
    QByteArray badTime = good;
    // Spoils the offset of both start and stop and leaves the rest of the file valid, so the times
    // are the only thing to complain about.
    badTime.replace(" +0800", " Manila");

    // `error` is a part of the expected message, not all of it, so the cases can leave out text
    // such as the XML parser's own wording.
    struct Case {
        const char* name;
        QString channel;
        QByteArray file;
        QString error;
    };
    // Apart from the two broken files, the input is well formed. In the manual channel's case the
    // file even names the right channel, so only the channel's mode stands in the way.
    const Case cases[] = {
        {"unknown channel", "nowhere", good, "There is no channel nowhere."},
        {"not XML", kChannel, "<tv><programme>", "The feed is not valid XMLTV: line 1: "},
        {"bad time", kChannel, badTime, "which is not an XMLTV time"},
        {"other channel only", kChannel, xmltv({one}, "elsewhere"),
         "has no programmes whose channel attribute is \"kusina\"."},
        {"manual channel", "dalisay", xmltv({one}, "dalisay"), "This channel takes no feed."},
    };
    for (const auto& c : cases) {
        const Run run = revise(c.channel, c.file);
        // Exactly 1, so a run that did not start or finish (-1) does not pass for a refusal.
        QVERIFY2(run.exitCode == 1, c.name);
        QVERIFY2(run.err.contains(c.error), qPrintable(QString(c.name) + ": " + run.err));
        // The reason goes to standard error only, so a script that reads standard output never
        // takes it for a result.
        QVERIFY2(run.out.isEmpty(), c.name);
    }
    QCOMPARE(revisions(epg::REVISION_STATUS_UNSPECIFIED).size(), before);
}

QTEST_GUILESS_MAIN(TestServerRevise)
#include "test_server_revise.moc"
