// The schedule over the real server: how layers combine, gaps, hand edits only, version
// races and malformed requests.
#include <QTest>

#include <google/protobuf/util/message_differencer.h>

#include <thread>

#include "guide_client.h"
#include "test_server.h"

namespace epg = veltrum::epg::v1;
using tavrel::test::GuideClient;
using tavrel::test::TestServer;

namespace {
constexpr int64_t kHour = 3600;
constexpr int64_t kDay = 24 * kHour;

// 06:00 Manila time, `days` days from today.
int64_t manilaMorning(int days)
{
    const int64_t now = tavrel::test::nowSeconds();
    // The 8 hours make the division cut at Manila's midnight and are then taken off again. With
    // now = 0 and days = 0: 28800 / 86400 = 0, minus 28800 plus 21600 is -7200, which is 22:00 UTC
    // and 06:00 in Manila.
    return (now + 8 * kHour) / kDay * kDay - 8 * kHour + days * kDay + 6 * kHour;
}
}  // namespace

// The slots share one server and run in this order, and what one saves stays for the next. They
// keep apart by channel or by day: both the race and the malformed requests use "bulkan", but on
// days 5 and 6.
class TestServerSchedule : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void higherLayersHideWhatTheyCover();
    void gapsAreTheUncoveredStretches();
    void onlyHandEditsChange();
    void concurrentEditsOneWins();
    // Qt Test does not run this as a test. It is called first to supply the rows, and the slot of
    // the same name then runs once for each row.
    void malformedRequestsChangeNothing_data();
    void malformedRequestsChangeNothing();
    void oversizedRequestIsRefused();

private:
    // The id of the latest audit entry, or 0 when there is none or the request fails. An equal
    // value before and after a call shows that the call recorded nothing. A page of one entry is
    // enough because the newest comes first.
    int64_t newestAuditId();

    std::unique_ptr<TestServer> m_server;
    std::unique_ptr<GuideClient> m_owner;
    std::unique_ptr<GuideClient> m_scheduler;
};

void TestServerSchedule::initTestCase()
{
    m_server = std::make_unique<TestServer>();
    QVERIFY(m_server->start());
    m_owner = std::make_unique<GuideClient>(m_server->epg(), m_server->login("owner"));
    m_scheduler = std::make_unique<GuideClient>(m_server->epg(), m_server->login("scheduler"));
}

int64_t TestServerSchedule::newestAuditId()
{
    epg::ListAuditRequest req;
    req.set_page_size(1);
    epg::ListAuditResponse resp;
    if (!m_owner->audit(req, &resp).ok() || resp.entries().empty())
        return 0;
    return resp.entries(0).id();
}

void TestServerSchedule::higherLayersHideWhatTheyCover()
{
    const std::string channel = "luzon-one";
    const int64_t from = manilaMorning(2);
    const int64_t to = from + 8 * kHour;
    epg::GetScheduleResponse before;
    QVERIFY(m_owner->schedule(channel, from, to, &before).ok());
    QVERIFY(before.events_size() >= 5);
    QCOMPARE(before.gaps_size(), 0);
    const epg::Event f1 = before.events(1), f2 = before.events(2), f3 = before.events(3);

    // f1 covered by one hand edit, f3 by two that meet, f2 only half covered.
    epg::Event h1, h2, h3a, h3b;
    // The middle is worked out once and used as the end of one edit and the start of the other, so
    // they meet without a gap or overlap. A programme from 0 to 3600 is split at 1800.
    const int64_t s3 = f3.start().seconds(), e3 = f3.end().seconds(), mid3 = s3 + (e3 - s3) / 2;
    QVERIFY(m_scheduler
                ->create(m_scheduler->programme(channel, f1.start().seconds(), f1.end().seconds(), "Cover"), false, &h1)
                .ok());
    QVERIFY(m_scheduler
                ->create(m_scheduler->programme(channel, f2.start().seconds(), f2.start().seconds() + 600, "Half"),
                         false, &h2)
                .ok());
    QVERIFY(m_scheduler->create(m_scheduler->programme(channel, s3, mid3, "First half"), true, &h3a).ok());
    QVERIFY(m_scheduler->create(m_scheduler->programme(channel, mid3, e3, "Second half"), false, &h3b).ok());
    QCOMPARE(h1.layer(), epg::LAYER_OVERRIDE);
    QCOMPARE(h1.origin(), std::string("scheduler"));
    QCOMPARE(h1.version(), int64_t(1));
    QVERIFY(h3a.locked());

    epg::GetScheduleResponse after;
    QVERIFY(m_owner->schedule(channel, from, to, &after).ok());
    QStringList ids;
    for (const auto& e : after.events())
        ids << QString::fromStdString(e.id());
    // Cover is judged over all the edits together: neither half hides f3 alone, but both do. f2 is
    // still listed because its first ten minutes are hidden but not the rest.
    QVERIFY(!ids.contains(QString::fromStdString(f1.id())));
    QVERIFY(ids.contains(QString::fromStdString(f2.id())));
    QVERIFY(!ids.contains(QString::fromStdString(f3.id())));
    // Two feed programmes are hidden and four hand edits added, so five events before would be
    // seven now.
    QCOMPARE(after.events_size(), before.events_size() - 2 + 4);
    // Layer ascending, then start: feed first, hand edits drawn last.
    for (int i = 1; i < after.events_size(); ++i) {
        const auto& a = after.events(i - 1);
        const auto& b = after.events(i);
        QVERIFY(a.layer() < b.layer() || (a.layer() == b.layer() && a.start().seconds() <= b.start().seconds()));
    }
    // The last four are the hand edits in order of start: h1, h2, h3a, h3b. The comparisons below
    // rely on these positions.
    QCOMPARE(after.events(after.events_size() - 4).id(), h1.id());
    QCOMPARE(after.events(after.events_size() - 1).id(), h3b.id());
    // Every field comes back as it was saved.
    QVERIFY(google::protobuf::util::MessageDifferencer::Equals(after.events(after.events_size() - 1), h3b));
    QVERIFY(google::protobuf::util::MessageDifferencer::Equals(after.events(after.events_size() - 2), h3a));
    // What is left of f2 still fills the time after its edit, so nothing is uncovered.
    QCOMPARE(after.gaps_size(), 0);
}

void TestServerSchedule::gapsAreTheUncoveredStretches()
{
    const std::string channel = "dalisay";  // manual, nothing scheduled
    const int64_t t = manilaMorning(3);
    // A runs from hour 1 to 2 and B from hour 1.5 to 3. They overlap, so together they cover hours
    // 1 to 3 and leave one gap before and one after, cut off at the edges of the window.
    QVERIFY(m_scheduler->create(m_scheduler->programme(channel, t + kHour, t + 2 * kHour, "A"), false).ok());
    QVERIFY(m_scheduler->create(m_scheduler->programme(channel, t + 90 * 60, t + 3 * kHour, "B"), false).ok());
    epg::GetScheduleResponse resp;
    QVERIFY(m_owner->schedule(channel, t, t + 4 * kHour, &resp).ok());
    QCOMPARE(resp.events_size(), 2);
    QCOMPARE(resp.gaps_size(), 2);
    QCOMPARE(resp.gaps(0).start().seconds(), t);
    QCOMPARE(resp.gaps(0).end().seconds(), t + kHour);
    QCOMPARE(resp.gaps(1).start().seconds(), t + 3 * kHour);
    QCOMPARE(resp.gaps(1).end().seconds(), t + 4 * kHour);

    // Nothing is scheduled here, and the answer is a single gap, not an empty list of gaps.
    epg::GetScheduleResponse empty;
    QVERIFY(m_owner->schedule(channel, t + 5 * kHour, t + 6 * kHour, &empty).ok());
    QCOMPARE(empty.events_size(), 0);
    QCOMPARE(empty.gaps_size(), 1);
}

void TestServerSchedule::onlyHandEditsChange()
{
    const int64_t from = manilaMorning(4);
    epg::GetScheduleResponse resp;
    QVERIFY(m_owner->schedule("visayas-hub", from, from + 2 * kHour, &resp).ok());
    // Layers are listed from the lowest up, so the first event comes from the feed as long as
    // there is one in the window.
    const epg::Event feed = resp.events(0);
    QCOMPARE(feed.layer(), epg::LAYER_FEED);

    epg::Event edited = feed;
    (*edited.mutable_title())["en"] = "Edited in place";
    // The version sent is the current one, so the refusal is about the layer. The code 9 is
    // FAILED_PRECONDITION.
    auto status = m_scheduler->update(edited, feed.version());
    QCOMPARE(int(status.error_code()), 9);
    QCOMPARE(status.error_message(), std::string("Only hand edits can be edited; save a new hand edit over it."));
    QCOMPARE(int(m_scheduler->remove(feed.id(), feed.version()).error_code()), 9);
    QCOMPARE(int(m_scheduler->setLock(feed.id(), true, feed.version()).error_code()), 9);

    // A hand edit goes through update, lock and delete, each bumping its version.
    epg::Event mine;
    QVERIFY(m_scheduler->create(m_scheduler->programme("visayas-hub", from, from + kHour, "Mine"), false, &mine).ok());
    (*mine.mutable_title())["tl"] = "Akin";
    epg::Event updated;
    // Creating gives version 1, the update makes it 2 and the lock makes it 3. So removing with 2
    // is refused with 10, ABORTED, removing with 3 works, and removing once more gives 5,
    // NOT_FOUND.
    QVERIFY(m_scheduler->update(mine, 1, false, &updated).ok());
    QCOMPARE(updated.version(), int64_t(2));
    QCOMPARE(updated.title().at("tl"), std::string("Akin"));
    QVERIFY(m_scheduler->setLock(mine.id(), true, 2).ok());
    QCOMPARE(int(m_scheduler->remove(mine.id(), 2).error_code()), 10);
    QVERIFY(m_scheduler->remove(mine.id(), 3).ok());
    QCOMPARE(int(m_scheduler->remove(mine.id(), 3).error_code()), 5);
}

void TestServerSchedule::concurrentEditsOneWins()
{
    const int64_t t = manilaMorning(5);
    // Each round uses a new programme in an hour of its own, so the result of one race has no
    // effect on the next.
    for (int round = 0; round < 5; ++round) {
        epg::Event e;
        QVERIFY(m_scheduler
                    ->create(m_scheduler->programme("bulkan", t + round * kHour, t + round * kHour + 1800, "Race"),
                             false, &e)
                    .ok());
        // Each thread writes only its own element, and they are read after both have been joined,
        // so no lock is needed.
        grpc::Status results[2];
        std::thread racers[2];
        GuideClient* clients[2] = {m_owner.get(), m_scheduler.get()};
        for (int i = 0; i < 2; ++i) {
            // `i` is captured by value because the loop changes it while the threads run. The rest
            // is captured by reference and outlives them, since they are joined within the round.
            racers[i] = std::thread([&, i] {
                epg::Event mine = e;
                (*mine.mutable_title())["en"] = "Racer " + std::to_string(i);
                results[i] = clients[i]->update(mine, e.version());
            });
        }
        for (auto& r : racers)
            r.join();
        const int wins = int(results[0].ok()) + int(results[1].ok());
        // Both send the same version, so the first to be saved makes the other's out of date. Two
        // wins would mean that one edit was silently lost, and none that both were turned away.
        QCOMPARE(wins, 1);
        const grpc::Status& lost = results[0].ok() ? results[1] : results[0];
        QCOMPARE(int(lost.error_code()), 10);
        QCOMPARE(lost.error_message(), std::string("This programme was changed by someone else."));
    }
}

void TestServerSchedule::malformedRequestsChangeNothing_data()
{
    // `call` selects the branch in the test and has to match it letter for letter. The codes are
    // gRPC's: 3 is INVALID_ARGUMENT and 5 is NOT_FOUND. An empty message means that the wording is
    // left open, though there must be some.
    QTest::addColumn<QString>("call");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("message");

    QTest::newRow("unknown channel") << "create:unknown-channel" << 5 << "This channel does not exist.";
    QTest::newRow("no title") << "create:no-title" << 3 << "A programme needs a title.";
    QTest::newRow("blank title") << "create:blank-title" << 3 << "A programme needs a title.";
    QTest::newRow("end before start") << "create:backwards" << 3 << "A programme must end after it starts.";
    QTest::newRow("over 12 hours") << "create:too-long" << 3 << "A programme can last at most 12 hours.";
    QTest::newRow("no times") << "create:no-times" << 3 << "A programme needs a start and an end.";
    QTest::newRow("huge title") << "create:huge-title" << 3 << "A title can have at most 500 characters.";
    QTest::newRow("unknown event") << "update:unknown" << 5 << "This programme no longer exists.";
    QTest::newRow("unknown mode") << "mode:7" << 3 << "Choose review, auto or manual as the channel's mode.";
    QTest::newRow("mode of unknown channel") << "mode:unknown" << 5 << "This channel does not exist.";
    QTest::newRow("window backwards") << "schedule:backwards" << 3 << "The end of the window must be after its start.";
    QTest::newRow("unknown status") << "revisions:9" << 3 << "Unknown revision status.";
    QTest::newRow("unknown revision") << "diff:1" << 5 << "This revision does not exist.";
    QTest::newRow("bad page token") << "audit:token" << 3 << "";
}

void TestServerSchedule::malformedRequestsChangeNothing()
{
    QFETCH(QString, call);
    QFETCH(int, code);
    QFETCH(QString, message);

    // Read anew for each row, as the rows share a server and an earlier one may have added
    // entries.
    const int64_t before = newestAuditId();
    const int64_t t = manilaMorning(6);
    GuideClient& c = *m_scheduler;
    // A valid programme. Each branch that uses it spoils one thing, so there is a single reason
    // for the refusal.
    auto event = c.programme("bulkan", t, t + kHour, "Fine");
    grpc::Status status;
    if (call == "create:unknown-channel") {
        event.set_channel_id("no-such-channel");
        status = c.create(event, false);
    } else if (call == "create:no-title") {
        event.clear_title();
        status = c.create(event, false);
    } else if (call == "create:blank-title") {
        (*event.mutable_title())["en"] = "   ";
        status = c.create(event, false);
    } else if (call == "create:backwards") {
        *event.mutable_end() = tavrel::test::ts(t - 60);
        status = c.create(event, false);
    } else if (call == "create:too-long") {
        // Exactly 12 hours is fine, one minute more is not.
        *event.mutable_end() = tavrel::test::ts(t + 12 * kHour);
        // Saving the 12-hour programme succeeds and is audited, so the comparison with `before`
        // would fail. This row takes a new reading afterwards, makes its own checks and returns
        // early.
        epg::Event ok;
        QVERIFY(c.create(event, false, &ok).ok());
        QVERIFY(c.remove(ok.id(), ok.version()).ok());
        *event.mutable_end() = tavrel::test::ts(t + 12 * kHour + 60);
        const int64_t after = newestAuditId();
        status = c.create(event, false);
        QCOMPARE(newestAuditId(), after);
        QCOMPARE(int(status.error_code()), code);
        return;
    } else if (call == "create:no-times") {
        event.clear_start();
        event.clear_end();
        status = c.create(event, false);
    } else if (call == "create:huge-title") {
        (*event.mutable_title())["en"] = std::string(100000, 'x');
        status = c.create(event, false);
    } else if (call == "update:unknown") {
        event.set_id("ev-nothing");
        status = c.update(event, 1);
    } else if (call == "mode:7") {
        // The channel's name is a real one and the mode is wrong. The next branch has it the other
        // way round, so each reaches its own message.
        status = c.setMode("kalayaan-tv", 7, 1);
    } else if (call == "mode:unknown") {
        status = c.setMode("no-such-channel", 1, 1);
    } else if (call == "schedule:backwards") {
        epg::GetScheduleResponse resp;
        // The end is one second before the start, the smallest step backwards.
        status = c.schedule("bulkan", t, t - 1, &resp);
    } else if (call == "revisions:9") {
        epg::ListRevisionsRequest req;
        // Protobuf sends an enum as a plain number, so the cast lets a value without a name reach
        // the server.
        req.set_status(epg::RevisionStatus(9));
        epg::ListRevisionsResponse resp;
        status = c.revisions(req, &resp);
    } else if (call == "diff:1") {
        epg::RevisionDiff resp;
        status = c.diff(1, &resp);
    } else if (call == "audit:token") {
        epg::ListAuditRequest req;
        // Text that is not a token the server handed out.
        req.set_page_token("'; DROP TABLE audit; --");
        epg::ListAuditResponse resp;
        status = c.audit(req, &resp);
    }
    // If no branch matched, the status is still OK with code 0, so a misspelt row fails here and
    // does not pass unnoticed.
    QCOMPARE(int(status.error_code()), code);
    if (!message.isEmpty())
        QCOMPARE(QString::fromStdString(status.error_message()), message);
    else
        QVERIFY(!status.error_message().empty());
    QCOMPARE(newestAuditId(), before);
}

void TestServerSchedule::oversizedRequestIsRefused()
{
    const int64_t before = newestAuditId();
    // The request is valid apart from its size. The synopsis alone is 33 × 1024 × 1024 = 34603008
    // bytes.
    const int64_t t = manilaMorning(6);
    auto event = m_scheduler->programme("bulkan", t, t + kHour, "Big");
    (*event.mutable_synopsis())["en"] = std::string(33 * 1024 * 1024, 's');
    const auto status = m_scheduler->create(event, false);
    // 8 is RESOURCE_EXHAUSTED, the code gRPC gives for a message over its size limit.
    QCOMPARE(int(status.error_code()), 8);
    QVERIFY(!status.error_message().empty());
    QCOMPARE(newestAuditId(), before);
}

QTEST_GUILESS_MAIN(TestServerSchedule)
#include "test_server_schedule.moc"
