// Storing feeds as revisions on a real SQLite database: pending, superseded, auto-accepted,
// refused on manual channels, and nothing stored when nothing changed.
#include <QTemporaryDir>
#include <QTest>

#include "guide/change.h"
#include "guide/revision_desk.h"
#include "service_error.h"
#include "storage/sqlite_storage.h"
#include "veltrum/epg/v1/channels.pb.h"

namespace epg = veltrum::epg::v1;
using namespace tavrel::server;

namespace {
// Every call gets its time from this constant plus an offset, so nothing depends on the clock and
// the expected numbers stay the same on each run.
constexpr int64_t kNow = 1800000000;
constexpr int64_t kHour = 3600;

// Appends what every publish call brings, so a test can look for a change without knowing which
// call published it.
struct Changes : ChangeSink {
    std::vector<Change> seen;
    void publish(const std::vector<Change>& changes) override
    {
        seen.insert(seen.end(), changes.begin(), changes.end());
    }
};

// Fifteen days of two-hour programmes; `tag` changes one title.
std::vector<epg::Event> feed(const std::string& tag = "")
{
    std::vector<epg::Event> out;
    // Gives 180 programmes back to back: each ends in the second the next starts, and the last
    // ends 360 hours after kNow. Only index 30 takes the tag, so two feeds with different tags
    // differ in one title while all times stay equal.
    for (int i = 0; i < 15 * 12; ++i) {
        epg::Event e;
        e.mutable_start()->set_seconds(kNow + i * 2 * kHour);
        e.mutable_end()->set_seconds(kNow + (i + 1) * 2 * kHour);
        (*e.mutable_title())["en"] = "Show " + std::to_string(i % 7) + (i == 30 ? tag : "");
        out.push_back(e);
    }
    return out;
}
}  // namespace

class TestRevisionDesk : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void pendingThenSuperseded();
    void autoModeAcceptsCleanFeeds();
    void manualChannelsTakeNoFeed();

private:
    void addChannel(const std::string& id, int mode);
    int feedEvents(const std::string& channel);

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<SqliteStorage> m_storage;
    Changes m_changes;
    std::unique_ptr<RevisionDesk> m_desk;
};

void TestRevisionDesk::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    m_storage = std::make_unique<SqliteStorage>((m_dir->path() + "/db.sqlite").toStdString(), 1);
    m_desk = std::make_unique<RevisionDesk>(*m_storage, m_changes);
}

void TestRevisionDesk::cleanup()
{
    // Teardown runs against the order of init: the desk works on the storage, and the storage
    // keeps its database file in the directory that QTemporaryDir deletes.
    m_desk.reset();
    m_storage.reset();
    m_dir.reset();
}

void TestRevisionDesk::addChannel(const std::string& id, int mode)
{
    m_storage->write([&](Transaction& tx) {
        ChannelRecord c;
        c.id = id;
        c.name = id;
        c.mode = mode;
        tx.putChannel(c);
    });
}

int TestRevisionDesk::feedEvents(const std::string& channel)
{
    int n = 0;
    m_storage->read([&](Transaction& tx) {
        // The window runs from an hour before kNow to 20 days after it, wider than the 15 days of
        // feed(), so a full feed counts as 180 and a missing programme shows.
        n = int(tx.events(channel, kNow - kHour, kNow + 20 * 24 * kHour, epg::LAYER_FEED).size());
    });
    return n;
}

void TestRevisionDesk::pendingThenSuperseded()
{
    addChannel("review", epg::CHANNEL_MODE_REVIEW);
    const auto first = m_desk->propose("review", "src", "test", feed(), "feed", kNow);
    // The id must lie above 4294967296, so it does not fit in 32 bits and has to be carried as
    // int64_t.
    QVERIFY(first.id() > (int64_t(1) << 32));
    QCOMPARE(first.status(), epg::REVISION_STATUS_PENDING);
    QCOMPARE(first.added(), 180);
    QVERIFY(first.checks_passed());
    // A pending revision holds its programmes apart from the guide: the feed layer stays empty
    // until accept.
    QCOMPARE(feedEvents("review"), 0);

    // Proposed while the first is still undecided, which is what supersedes the first.
    const auto second = m_desk->propose("review", "src", "test", feed(" (new)"), "feed", kNow + 60);
    QVERIFY(second.id() > first.id());
    const auto all = m_desk->list("review", 0, 0);
    QCOMPARE(all.size(), size_t(2));
    QCOMPARE(all[0].id(), second.id());
    QCOMPARE(all[1].status(), epg::REVISION_STATUS_SUPERSEDED);
    // Being superseded counts as a change to the revision, so its version is one above the one
    // propose returned.
    QCOMPARE(all[1].version(), first.version() + 1);

    Caller owner{"owner", {1}};
    m_desk->accept(owner, second.id(), second.version(), kNow + 120);
    // Still 180 and not 360: only the accepted revision reaches the feed layer, not the superseded
    // one as well.
    QCOMPARE(feedEvents("review"), 180);

    // The same feed again, even reaching past the fetch horizon, changes nothing: id 0.
    const auto again = m_desk->propose("review", "src", "test", feed(" (new)"), "feed", kNow + 180);
    QCOMPARE(again.id(), int64_t(0));
    const auto one = m_desk->propose("review", "src", "test", feed(" (newer)"), "feed", kNow + 240);
    // Programme 30 goes from "Show 2 (new)" to "Show 2 (newer)" with the same start and end, so it
    // counts as one change and not as a removal plus an addition.
    QCOMPARE(one.changed(), 1);
    QCOMPARE(one.added() + one.removed(), 0);
}

void TestRevisionDesk::autoModeAcceptsCleanFeeds()
{
    addChannel("auto", epg::CHANNEL_MODE_AUTO);
    const auto clean = m_desk->propose("auto", "src", "test", feed(), "feed", kNow);
    // No accept call is made here: on an auto channel, propose itself accepts a feed that passes
    // the checks.
    QCOMPARE(clean.status(), epg::REVISION_STATUS_ACCEPTED);
    QCOMPARE(feedEvents("auto"), 180);

    auto broken = feed(" (broken)");
    // Programme 40 loses its title, which fails the checks; the feed then waits as pending
    // although the channel is on auto.
    broken[40].clear_title();
    const auto waits = m_desk->propose("auto", "src", "test", broken, "feed", kNow + 60);
    QCOMPARE(waits.status(), epg::REVISION_STATUS_PENDING);
    QVERIFY(!waits.checks_passed());
    // Searches all the changes seen, because the clean revision published its own before this one.
    bool sawRevision = false;
    for (const auto& c : m_changes.seen)
        sawRevision |= c.objectType == "revision" && c.objectId == std::to_string(waits.id());
    QVERIFY(sawRevision);
}

void TestRevisionDesk::manualChannelsTakeNoFeed()
{
    addChannel("manual", epg::CHANNEL_MODE_MANUAL);
    try {
        m_desk->propose("manual", "src", "test", feed(), "feed", kNow);
        QFAIL("a manual channel took a feed");
    } catch (const ServiceError& e) {
        QCOMPARE(int(e.code()), 9);
        QCOMPARE(std::string(e.what()), std::string("This channel takes no feed."));
    }
    // The refusal comes before anything is stored, so the channel has no revision at all, not even
    // a rejected one.
    QVERIFY(m_desk->list("manual", 0, 0).empty());
}

QTEST_GUILESS_MAIN(TestRevisionDesk)
#include "test_revision_desk.moc"
