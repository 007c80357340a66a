// Scout runs with a feed scanner and a proposal store of the test's own over real storage:
// a run that proposes what matches and reports progress, one run at a time, cancelling,
// and runs interrupted by a restart; the name matching behind it and how a scanned feed's
// channels are measured.
#include <QTemporaryDir>
#include <QTest>

#include <chrono>
#include <condition_variable>
#include <thread>

#include "feeds/feed.h"
#include "guide/change.h"
#include "scout/catalog_scan.h"
#include "scout/name_match.h"
#include "scout/scout_desk.h"
#include "service_error.h"
#include "storage/scout_table.h"
#include "storage/sqlite_storage.h"

namespace epg = veltrum::epg::v1;
using namespace tavrel::server;

namespace {

// Locks around the list because a run goes on in the background and may publish while the test is
// counting.
class Changes : public ChangeSink {
public:
    void publish(const std::vector<Change>& changes) override
    {
        std::lock_guard lock(mutex);
        for (const auto& c : changes)
            seen.push_back(c);
    }
    int count(const std::string& type)
    {
        std::lock_guard lock(mutex);
        return int(std::count_if(seen.begin(), seen.end(), [&](const Change& c) { return c.objectType == type; }));
    }
    std::mutex mutex;
    std::vector<Change> seen;
};

// A feed scanner whose downloads can be held until the test lets them go.
class Scanner {
public:
    // Stands in for a download: it reports that it started, blocks while held, then fails or
    // answers depending on the URL. Waiting on the condition gives up the mutex, so hold() and
    // waitForStart() can get in meanwhile.
    ScannedFeed scan(const std::string& url)
    {
        std::unique_lock lock(m_mutex);
        // Counted before the wait, so waitForStart() returns while the download is still being
        // held.
        ++m_started;
        m_changed.notify_all();
        m_changed.wait(lock, [&] { return !m_held; });
        // This text is expected again as the last_error of the catalogue entry.
        if (url.find("broken") != std::string::npos)
            throw std::runtime_error("The feed answered HTTP 500.");
        return {"xmltv",
                {{"kalayaan.ph", "Kalayaan HD", 140, 48, 14},
                 {"bituin.ph", "Bituin", 20, 6, 1},
                 {"other.ph", "Something Else", 30, 48, 14}}};
    }
    void hold(bool held)
    {
        std::lock_guard lock(m_mutex);
        m_held = held;
        m_changed.notify_all();
    }
    // Returns at once if a scan has already begun. The count is never reset, but init() makes a
    // new Scanner for each test.
    void waitForStart()
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [&] { return m_started > 0; });
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_held = false;
    int m_started = 0;
};

Caller scheduler()
{
    Caller c;
    c.user = "scheduler";
    c.roles = {6};
    return c;
}

}  // namespace

class TestScoutDesk : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void names_data();
    void names();
    void catalogScanMeasuresEachChannel();
    void runProposesWhatMatches();
    void cancelledRunStopsWriting();
    void interruptedRunsReadAsFailed();

private:
    epg::ScoutRun waitUntilFinished(const std::string& id);

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<SqliteStorage> m_storage;
    Changes m_changes;
    std::unique_ptr<Scanner> m_scanner;
    // Filled by the store callback and has no lock of its own, so the tests read it only once the
    // run has finished or stop() has returned.
    std::vector<epg::Proposal> m_proposals;
    std::unique_ptr<ScoutDesk> m_desk;
};

void TestScoutDesk::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    m_storage = std::make_unique<SqliteStorage>(m_dir->filePath("db.sqlite").toStdString());
    m_storage->write([](Transaction& tx) {
        // The three names cover the three outcomes against the scanner's answer: equal once HD and
        // TV are dropped, partly equal, and found in no feed.
        for (auto [id, name] :
             {std::pair{"kalayaan-tv", "Kalayaan TV"}, {"bituin", "Bituin Channel"}, {"tinig", "Tinig Community"}}) {
            ChannelRecord r;
            r.id = id;
            r.name = name;
            tx.putChannel(r);
        }
    });
    m_scanner = std::make_unique<Scanner>();
    m_proposals.clear();
    // Both callbacks reach the scanner and the proposal list through this, so these have to
    // outlive the desk.
    m_desk = std::make_unique<ScoutDesk>(
        *m_storage, m_changes, [this](const std::string& url, int64_t) { return m_scanner->scan(url); },
        [this](const epg::Proposal& p, const std::string&, int64_t) {
            epg::Proposal stored = p;
            // Ids count up from proposal-1. The run learns the id only from the returned copy, and
            // that is how it gets into the result's proposal_ids.
            stored.set_id("proposal-" + std::to_string(m_proposals.size() + 1));
            m_proposals.push_back(stored);
            return stored;
        });
    epg::CatalogFeed good, broken;
    good.set_url("http://feeds.example/ph.xml");
    good.set_rank(1);
    broken.set_url("http://feeds.example/broken.xml");
    broken.set_rank(2);
    m_desk->addCatalogFeed(scheduler(), good, 100);
    m_desk->addCatalogFeed(scheduler(), broken, 100);
}

void TestScoutDesk::cleanup()
{
    // A check that fails returns from the test at once and may leave the scanner held; let go
    // first, or a scan still in progress would never return while the desk is being destroyed.
    m_scanner->hold(false);
    m_desk.reset();
    m_storage.reset();
}

void TestScoutDesk::names_data()
{
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    QTest::addColumn<double>("similarity");
    QTest::newRow("case, punctuation, HD and TV") << "Kalayaan TV"
                                                  << "KALAYAAN-HD" << 1.0;
    QTest::newRow("written together") << "Alon One"
                                      << "AlonOne HD" << 1.0;
    // Fits twice the shared words over the words of both names: 2 * 1 / (2 + 1).
    QTest::newRow("one word of three in common") << "Bituin Channel"
                                                 << "Bituin" << 2.0 / 3;
    // TV is normally dropped, but here it is the whole name; dropping it would leave no word to
    // compare.
    QTest::newRow("TV alone stays a word") << "TV"
                                           << "tv" << 1.0;
    QTest::newRow("nothing in common") << "Himig Music"
                                       << "Dagat Sports" << 0.0;
    QTest::newRow("only punctuation") << "—"
                                      << "Himig" << 0.0;
}

void TestScoutDesk::names()
{
    QFETCH(QString, a);
    QFETCH(QString, b);
    QFETCH(double, similarity);
    // QCOMPARE allows doubles a small relative difference, so 2/3 need not match to the last bit.
    QCOMPARE(nameSimilarity(a.toStdString(), b.toStdString()), similarity);
}

// Hours count the union of a channel's programmes inside the next 48 h, so overlaps and
// programmes before now or beyond the window add nothing; days run to the last end.
void TestScoutDesk::catalogScanMeasuresEachChannel()
{
    constexpr int64_t now = 1'000'000, h = 3600;
    auto programme = [](const char* channel, int64_t start, int64_t end) {
        FeedProgramme p;
        p.channel = channel;
        p.start = start;
        p.end = end;
        return p;
    };
    Feed feed;
    feed.channels = {{"one.ph", "One HD"}, {"empty.ph", ""}};
    // Counted from now, the first two cover hours 0 to 2 and 1 to 3, together 3 hours and not 4;
    // the third covers 40 to 80, of which 8 lie before hour 48. That makes 11.
    feed.programmes = {programme("one.ph", now - 2 * h, now + 2 * h), programme("one.ph", now + h, now + 3 * h),
                       programme("one.ph", now + 40 * h, now + 80 * h), programme("unlisted", now, now + 6 * h)};
    const auto scanned = scanChannels(feed, now);
    QCOMPARE(scanned.size(), size_t(3));
    QCOMPARE(scanned[0].name, std::string("One HD"));
    // Counts whole programmes, including the one that began before now and the one that runs past
    // the window.
    QCOMPARE(scanned[0].programmes, 3);
    QCOMPARE(scanned[0].hours48, 3.0 + 8.0);
    // The last end is 80 hours away, or 3.33 days, and only full days count.
    QCOMPARE(scanned[0].coverageDays, 3);
    // A channel without programmes, named by its id, and one only the programmes name.
    QCOMPARE(scanned[1].name, std::string("empty.ph"));
    QCOMPARE(scanned[1].hours48, 0.0);
    QCOMPARE(scanned[1].coverageDays, 0);
    QCOMPARE(scanned[2].feedChannelId, std::string("unlisted"));
    QCOMPARE(scanned[2].hours48, 6.0);
}

// Polls for about five seconds (500 times 10 ms) and then returns the run as it is, so a stuck run
// fails the caller's check on the state instead of hanging the test.
epg::ScoutRun TestScoutDesk::waitUntilFinished(const std::string& id)
{
    for (int i = 0; i < 500; ++i) {
        const auto run = m_desk->get(id);
        if (run.state() != epg::SCOUT_RUN_STATE_RUNNING)
            return run;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return m_desk->get(id);
}

void TestScoutDesk::runProposesWhatMatches()
{
    // The 12 is the hours of coverage asked for: Kalayaan's 48 meet it, Bituin's 6 do not.
    const auto started = m_desk->start(scheduler(), {"kalayaan-tv", "bituin", "tinig"}, true, 12, 1000);
    QCOMPARE(started.state(), epg::SCOUT_RUN_STATE_RUNNING);
    QCOMPARE(started.channels_total(), 3);
    const auto run = waitUntilFinished(started.id());
    QCOMPARE(run.state(), epg::SCOUT_RUN_STATE_DONE);
    QCOMPARE(run.channels_done(), 3);
    QCOMPARE(run.agent_tokens(), int64_t(0));
    // Results keep the order in which the channels were asked for, which the indexes below rely
    // on.
    QCOMPARE(run.results_size(), 3);

    // Kalayaan: one proposal with full coverage; Bituin matches but covers 6 of 12 hours
    // asked, so its proposal is weak; Tinig is in no feed.
    QCOMPARE(run.proposals_created(), 2);
    QCOMPARE(m_proposals.size(), size_t(2));
    const epg::Proposal& p = m_proposals[0];
    QCOMPARE(p.channel_id(), std::string("kalayaan-tv"));
    QCOMPARE(p.source().feed_channel_id(), std::string("kalayaan.ph"));
    QCOMPARE(p.source().url(), std::string("http://feeds.example/ph.xml"));
    QCOMPARE(p.confidence(), 1.0);
    QVERIFY(!p.evidence().empty());
    QCOMPARE(run.results(0).proposal_ids(0), p.id());
    QCOMPARE(run.results(1).best_hours(), 6.0);
    QCOMPARE(run.results(1).proposal_ids_size(), 1);
    QCOMPARE(m_proposals[1].channel_id(), std::string("bituin"));
    // rfind with position 0 can match only at the very start, so this asks whether the text begins
    // with "Weak".
    QVERIFY2(m_proposals[1].evidence().rfind("Weak", 0) == 0, m_proposals[1].evidence().c_str());
    QVERIFY(m_proposals[1].confidence() < p.confidence());
    QVERIFY2(run.results(1).note().rfind("1 weak source proposed", 0) == 0, run.results(1).note().c_str());
    QVERIFY2(p.evidence().rfind("Weak", 0) == std::string::npos, p.evidence().c_str());
    QCOMPARE(run.results(2).note().rfind("No feed in the catalogue", 0), size_t(0));
    for (const auto& r : run.results())
        QVERIFY2(r.note().find("Web search is not available") != std::string::npos, r.note().c_str());
    // A lower bound, so further progress changes do not break the test.
    QVERIFY(m_changes.count("scout_run") >= 5);  // created, three channels, done

    const auto feeds = m_desk->catalog();
    QCOMPARE(feeds[0].channels_in_feed(), 3);
    QCOMPARE(feeds[0].last_error(), std::string());
    // A feed that fails does not fail the run, which ended as done above; the error stays with its
    // catalogue entry, and the attempt still sets last_scanned.
    QCOMPARE(feeds[1].last_error(), std::string("The feed answered HTTP 500."));
    QCOMPARE(feeds[1].last_scanned().seconds() > 0, true);
}

void TestScoutDesk::cancelledRunStopsWriting()
{
    // Held before the run starts, so it is certain to be stuck in its first download when the
    // second start and the cancel arrive.
    m_scanner->hold(true);
    const auto started = m_desk->start(scheduler(), {"kalayaan-tv"}, false, 0, 1000);
    m_scanner->waitForStart();
    try {
        m_desk->start(scheduler(), {"bituin"}, false, 0, 1000);
        QFAIL("a second run started");
    } catch (const ServiceError& e) {
        QCOMPARE(int(e.code()), 9);
    }
    const auto begun = std::chrono::steady_clock::now();
    const auto cancelled = m_desk->cancel(scheduler(), started.id(), 2000);
    // The download is still held here, so cancel has to return without waiting for it.
    QVERIFY(std::chrono::steady_clock::now() - begun < std::chrono::seconds(1));
    QCOMPARE(cancelled.state(), epg::SCOUT_RUN_STATE_CANCELLED);
    m_scanner->hold(false);
    // Once stop() returns the run's work is over, so the checks below cannot pass merely because a
    // late write has not happened yet. The scanner must be released first.
    m_desk->stop();
    const auto after = m_desk->get(started.id());
    QCOMPARE(after.state(), epg::SCOUT_RUN_STATE_CANCELLED);
    // The download did finish after the cancel, but its answer was dropped: no channel counted and
    // no proposal stored.
    QCOMPARE(after.channels_done(), 0);
    QVERIFY(m_proposals.empty());
    try {
        m_desk->cancel(scheduler(), started.id(), 3000);
        QFAIL("a finished run was cancelled");
    } catch (const ServiceError& e) {
        QCOMPARE(int(e.code()), 9);
    }
}

void TestScoutDesk::interruptedRunsReadAsFailed()
{
    // Written straight to storage as running with nothing working on it, which is what a restart
    // in the middle of a run leaves behind.
    epg::ScoutRun left;
    left.set_id("scout-left");
    left.set_state(epg::SCOUT_RUN_STATE_RUNNING);
    left.mutable_started_at()->set_seconds(500);
    m_storage->write([&](Transaction& tx) { tx.scout().putRun(left); });
    m_desk->recoverInterrupted(600);
    const auto run = m_desk->get("scout-left");
    QCOMPARE(run.state(), epg::SCOUT_RUN_STATE_FAILED);
    // The time given to recoverInterrupted becomes the end of the run, as the real moment it broke
    // off is not known.
    QCOMPARE(run.finished_at().seconds(), int64_t(600));
    QVERIFY(!run.error().empty());
    // A new run may start now.
    QCOMPARE(m_desk->start(scheduler(), {"tinig"}, false, 0, 700).state(), epg::SCOUT_RUN_STATE_RUNNING);
}

QTEST_GUILESS_MAIN(TestScoutDesk)
#include "test_scout_desk.moc"
