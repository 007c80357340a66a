// Revisions and the audit trail over the real server: the review queue, accepting a feed
// change under hand edits (removed, or flagged when locked), decisions, and audit paging.
#include <QTest>

#include <set>

#include "guide_client.h"
#include "test_server.h"

namespace epg = veltrum::epg::v1;
using tavrel::test::GuideClient;
using tavrel::test::TestServer;

// The slots share one server and run in this order. The queue is checked first, while it still has
// all its pending revisions. The two tests that decide a revision each use a channel of their own,
// so neither takes away what the other needs.
class TestServerRevisions : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void reviewQueueAndFilters();
    void acceptingRemovesOrFlagsHandEdits();
    void decidedRevisionsStayDecided();
    void auditPages();

private:
    std::vector<epg::Revision> list(const std::string& channel, epg::RevisionStatus status, int limit);

    std::unique_ptr<TestServer> m_server;
    std::unique_ptr<GuideClient> m_owner;
    std::unique_ptr<GuideClient> m_scheduler;
};

void TestServerRevisions::initTestCase()
{
    m_server = std::make_unique<TestServer>();
    QVERIFY(m_server->start());
    m_owner = std::make_unique<GuideClient>(m_server->epg(), m_server->login("owner"));
    m_scheduler = std::make_unique<GuideClient>(m_server->epg(), m_server->login("scheduler"));
}

// Passes the filters on as they are: an empty channel, UNSPECIFIED and 0 are the protobuf
// defaults, so together they make the empty request. After a failed call the reason is logged and
// the list is empty, which then fails the callers' size checks.
std::vector<epg::Revision> TestServerRevisions::list(const std::string& channel, epg::RevisionStatus status, int limit)
{
    epg::ListRevisionsRequest req;
    req.set_channel_id(channel);
    req.set_status(status);
    req.set_limit(limit);
    epg::ListRevisionsResponse resp;
    const auto s = m_owner->revisions(req, &resp);
    if (!s.ok())
        qWarning() << "ListRevisions:" << s.error_message().c_str();
    return {resp.revisions().begin(), resp.revisions().end()};
}

void TestServerRevisions::reviewQueueAndFilters()
{
    // The empty request is the review queue: pending only, newest first, 64-bit ids.
    const auto queue = list("", epg::REVISION_STATUS_UNSPECIFIED, 0);
    QVERIFY(queue.size() >= 5);
    bool somePass = false, someFail = false;
    for (size_t i = 0; i < queue.size(); ++i) {
        QCOMPARE(queue[i].status(), epg::REVISION_STATUS_PENDING);
        // Above 4294967296, so an id cut down to 32 bits anywhere on the way would be noticed.
        QVERIFY(queue[i].id() > (int64_t(1) << 32));
        QCOMPARE(queue[i].checks_size(), 7);
        // Strictly descending, which rules out duplicates as well as a wrong order.
        if (i)
            QVERIFY(queue[i - 1].id() > queue[i].id());
        somePass |= queue[i].checks_passed();
        someFail |= !queue[i].checks_passed();
    }
    QVERIFY(somePass && someFail);

    // A channel without a status: any status.
    std::set<int> statuses;
    for (const auto& r : list("bayani", epg::REVISION_STATUS_UNSPECIFIED, 0))
        statuses.insert(r.status());
    // Naming a channel changes what a missing status means: decided revisions are listed too,
    // where the empty request gives pending ones only.
    QVERIFY(statuses.count(epg::REVISION_STATUS_ACCEPTED) && statuses.count(epg::REVISION_STATUS_REJECTED));
    // The queue was found to have at least five entries, so exactly two shows that the limit cuts
    // it.
    QCOMPARE(list("", epg::REVISION_STATUS_UNSPECIFIED, 2).size(), size_t(2));
    for (const auto& r : list("", epg::REVISION_STATUS_ACCEPTED, 0))
        QCOMPARE(r.status(), epg::REVISION_STATUS_ACCEPTED);

    // The failing checks say which and why.
    const auto siklab = list("siklab", epg::REVISION_STATUS_PENDING, 0);
    QCOMPARE(siklab.size(), size_t(1));
    std::set<std::string> failed;
    for (const auto& c : siklab[0].checks())
        if (!c.passed()) {
            failed.insert(c.name());
            QVERIFY(!c.detail().empty());
        }
    // Other checks may fail along with this one, so the test asks only that it is among them.
    QVERIFY(failed.count("tz_shift"));
}

void TestServerRevisions::acceptingRemovesOrFlagsHandEdits()
{
    const auto pending = list("bituin", epg::REVISION_STATUS_PENDING, 0);
    QCOMPARE(pending.size(), size_t(1));
    // Kept as it was before the decision. Its version serves for the wrong guess, for the
    // accepting call and for the comparison afterwards.
    const epg::Revision r = pending[0];
    epg::RevisionDiff diff;
    QVERIFY(m_owner->diff(r.id(), &diff).ok());
    QCOMPARE(diff.revision().id(), r.id());
    // The revision's own count and the diff must agree, so the diff is complete and not shortened.
    QCOMPARE(diff.changed_size(), r.changed());
    QVERIFY(diff.changed_size() >= 2);
    // References into `diff`, which has to stay unchanged for as long as they are used.
    const auto& c0 = diff.changed(0).before();
    const auto& c1 = diff.changed(1).before();

    // A locked edit over the first change, an unlocked one over the second, one elsewhere.
    epg::Event locked, unlocked, elsewhere;
    // Covers the first 15 minutes of the changed programme. That programme must be longer, as it
    // is looked up in the schedule again after the revision is accepted.
    QVERIFY(m_scheduler
                ->create(m_scheduler->programme("bituin", c0.start().seconds(), c0.start().seconds() + 900, "Locked"),
                         true, &locked)
                .ok());
    // Starts one minute late, so it overlaps the second change without sharing its start time.
    QVERIFY(m_scheduler
                ->create(m_scheduler->programme("bituin", c1.start().seconds() + 60, c1.end().seconds(), "Loose"),
                         false, &unlocked)
                .ok());
    // Three days after the second change ends. The revision must change nothing there, since this
    // edit is expected to come through untouched.
    const int64_t far = c1.end().seconds() + 3 * 24 * 3600;
    QVERIFY(m_scheduler->create(m_scheduler->programme("bituin", far, far + 1800, "Far"), false, &elsewhere).ok());

    // 10 is ABORTED, for a version that is not the current one. The refused call must leave the
    // revision as it was, because the next one succeeds with the original version.
    QCOMPARE(int(m_scheduler->accept(r.id(), r.version() + 1).error_code()), 10);
    epg::Revision accepted;
    QVERIFY(m_scheduler->accept(r.id(), r.version(), &accepted).ok());
    QCOMPARE(accepted.status(), epg::REVISION_STATUS_ACCEPTED);
    QCOMPARE(accepted.decided_by(), std::string("scheduler"));
    QCOMPARE(accepted.version(), r.version() + 1);

    epg::GetScheduleResponse sched;
    // One window wide enough for all three edits, so an edit missing from the answer really is
    // gone.
    QVERIFY(m_owner->schedule("bituin", c0.start().seconds() - 3600, far + 3600, &sched).ok());
    std::map<std::string, epg::Event> byId;
    for (const auto& e : sched.events())
        byId[e.id()] = e;
    QVERIFY(byId.count(locked.id()));
    QVERIFY(byId[locked.id()].conflict());
    // Setting the flag counts as a change to the edit, so a client that still has the old version
    // cannot save over it unawares.
    QCOMPARE(byId[locked.id()].version(), locked.version() + 1);
    QVERIFY(!byId.count(unlocked.id()));
    QVERIFY(byId.count(elsewhere.id()));
    QVERIFY(!byId[elsewhere.id()].conflict());
    // The changed feed programme now reads as the revision says.
    const auto& after0 = diff.changed(0).after();
    // The programme keeps its id when a revision changes it, which is why the id from before still
    // finds it.
    QVERIFY(byId.count(c0.id()));
    QCOMPARE(byId[c0.id()].title().at("en"), after0.title().at("en"));

    // Keeping the edit clears the flag; the channel counts it no more.
    epg::Event kept;
    // Uses the version from the schedule just read, since flagging has raised it. The `true` keeps
    // the lock, so only the flag goes away.
    QVERIFY(m_scheduler->update(byId[locked.id()], byId[locked.id()].version(), true, &kept).ok());
    QVERIFY(!kept.conflict());
    QVERIFY(kept.locked());
}

void TestServerRevisions::decidedRevisionsStayDecided()
{
    const auto pending = list("visayas-hub", epg::REVISION_STATUS_PENDING, 0);
    QCOMPARE(pending.size(), size_t(1));
    const auto& r = pending[0];
    QVERIFY(m_owner->reject(r.id(), r.version(), "Not from the right source.").ok());
    // The rejection raised the version by one, so this call names the current version. The answer
    // is therefore 9, FAILED_PRECONDITION, for a decision already taken, and not 10 for an old
    // version.
    auto status = m_owner->accept(r.id(), r.version() + 1);
    QCOMPARE(int(status.error_code()), 9);
    QCOMPARE(status.error_message(), std::string("This revision was already decided."));
    const auto all = list("visayas-hub", epg::REVISION_STATUS_REJECTED, 0);
    QVERIFY(!all.empty());
    // The newest rejected revision comes first, so this is the one decided above.
    QCOMPARE(all[0].reason(), std::string("Not from the right source."));
}

void TestServerRevisions::auditPages()
{
    // A user who does nothing else in these tests, so filtering the audit by her name gives
    // exactly the entries made below.
    GuideClient ana(m_server->epg(), m_server->identityLogin("ana"));
    // A whole hour, nine days ahead. The 250 programmes of 600 seconds follow one another without
    // overlap and fill 150000 seconds, or 41 hours and 40 minutes.
    const int64_t t = tavrel::test::nowSeconds() / 3600 * 3600 + 9 * 24 * 3600;
    std::string lastId;
    for (int i = 0; i < 250; ++i) {
        epg::Event e;
        QVERIFY(
            ana.create(ana.programme("amianan", t + i * 600, t + i * 600 + 600, "Slot " + std::to_string(i)), false, &e)
                .ok());
        lastId = e.id();
    }

    epg::ListAuditRequest req;
    req.set_page_size(100);
    req.set_user("ana");
    std::vector<int> sizes;
    std::set<int64_t> seen;
    // The largest value there is, so the first entry passes the descending check below.
    int64_t previous = INT64_MAX;
    // Three pages are expected. The bound of five ends the test even if the server keeps handing
    // out tokens.
    for (int page = 0; page < 5; ++page) {
        epg::ListAuditResponse resp;
        QVERIFY(ana.audit(req, &resp).ok());
        sizes.push_back(resp.entries_size());
        for (const auto& e : resp.entries()) {
            QCOMPARE(e.user(), std::string("ana"));
            QCOMPARE(e.action(), std::string("event.create"));
            QVERIFY(e.id() > (int64_t(1) << 32));
            // `previous` carries over from one page to the next, so the order is checked across
            // page borders too. An entry repeated at the start of a page would fail here.
            QVERIFY(e.id() < previous);
            previous = e.id();
            seen.insert(e.id());
        }
        if (resp.next_page_token().empty())
            break;
        // The filters stay in the request and only the token changes, so each page continues the
        // same query.
        req.set_page_token(resp.next_page_token());
    }
    // 250 entries at 100 to a page. The last page is not full and carries no token, so no empty
    // fourth page follows.
    QCOMPARE(sizes, (std::vector<int>{100, 100, 50}));
    QCOMPARE(seen.size(), size_t(250));

    // Filters by object; the newest entry describes what was made.
    epg::ListAuditRequest one;
    one.set_object_type("event");
    one.set_object_id(lastId);
    epg::ListAuditResponse resp;
    QVERIFY(ana.audit(one, &resp).ok());
    // The last programme was created and never touched again, so its history is a single entry.
    QCOMPARE(resp.entries_size(), 1);
    QVERIFY(resp.entries(0).detail_json().find("Slot 249") != std::string::npos);
    QVERIFY(resp.next_page_token().empty());
}

QTEST_GUILESS_MAIN(TestServerRevisions)
#include "test_server_revisions.moc"
