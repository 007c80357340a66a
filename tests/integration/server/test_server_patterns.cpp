// Weekly patterns over the real server: their programmes appear with every change and are
// replaced or removed with the pattern, exceptions are honoured, and bad patterns, unknown
// ids and stale versions are refused.
#include <QDateTime>
#include <QTest>

#include "guide_client.h"
#include "test_server.h"
#include "veltrum/epg/v1/patterns.grpc.pb.h"
#include "watcher.h"

namespace epg = veltrum::epg::v1;
using tavrel::test::GuideClient;
using tavrel::test::TestServer;
using tavrel::test::Watcher;

namespace {

// Days of a fixed length serve here because Manila keeps the same offset from UTC all year, so no
// day is an hour shorter or longer.
constexpr int64_t kDay = 24 * 3600;
const std::string kChannel = "dalisay";  // a manual channel with nothing on it

// Gives the epoch second of midnight in Manila, `days` days from today. Adding 8 hours before the
// division makes it cut at Manila's day boundary instead of UTC's, and taking them off again turns
// the result back into epoch time. With now = 100000 and days = 0: 128800 / 86400 = 1, times 86400
// is 86400, minus 28800 is 57600, which is 16:00 UTC and so midnight in Manila.
int64_t midnightIn(int days)
{
    const int64_t now = tavrel::test::nowSeconds();
    return (now + 8 * 3600) / kDay * kDay - 8 * 3600 + days * kDay;
}

// The date as the pattern messages carry it, such as "1970-01-02". Manila midnight is 16:00 UTC on
// the day before, so without the 8 hours added here the text would be one day early.
std::string manilaDate(int days)
{
    return QDateTime::fromSecsSinceEpoch(midnightIn(days) + 8 * 3600, Qt::UTC)
        .date()
        .toString(Qt::ISODate)
        .toStdString();
}

// A valid pattern with a single rule, no exceptions, no end date and no id. The tests start from
// it and change one thing, so that what the server then does comes from that change.
epg::Pattern everyDay(const std::string& start, int minutes)
{
    epg::Pattern p;
    p.set_channel_id(kChannel);
    p.set_label("Every day");
    p.set_timezone("Asia/Manila");
    auto* r = p.add_rules();
    // All seven days are set, so the number of programmes expected does not depend on the weekday
    // the test runs on.
    for (int d = 1; d <= 7; ++d)
        r->add_days_of_week(d);
    r->set_start(start);
    r->set_duration_minutes(minutes);
    (*r->mutable_title())["en"] = "Daily Rosary";
    return p;
}

// A thin client for the pattern service. It returns the gRPC status untouched, because the tests
// compare the codes of refused calls. A ClientContext serves one call and cannot be used again, so
// each method makes and authorizes its own.
class Patterns {
public:
    Patterns(std::shared_ptr<grpc::Channel> channel, std::string token)
        : m_stub(epg::PatternService::NewStub(channel))
        , m_token(std::move(token))
    {
    }
    grpc::Status create(const epg::Pattern& p, epg::Pattern* out)
    {
        grpc::ClientContext ctx;
        tavrel::test::authorize(ctx, m_token);
        epg::CreatePatternRequest req;
        *req.mutable_pattern() = p;
        return m_stub->CreatePattern(&ctx, req, out);
    }
    // The expected version is an argument of its own and is not read from `p`, so a test can send
    // an old version along with any pattern.
    grpc::Status update(const epg::Pattern& p, int64_t version, epg::Pattern* out)
    {
        grpc::ClientContext ctx;
        tavrel::test::authorize(ctx, m_token);
        epg::UpdatePatternRequest req;
        *req.mutable_pattern() = p;
        req.set_expected_version(version);
        return m_stub->UpdatePattern(&ctx, req, out);
    }
    grpc::Status remove(const std::string& id, int64_t version)
    {
        grpc::ClientContext ctx;
        tavrel::test::authorize(ctx, m_token);
        epg::DeletePatternRequest req;
        req.set_id(id);
        req.set_expected_version(version);
        epg::DeletePatternResponse resp;
        return m_stub->DeletePattern(&ctx, req, &resp);
    }
    grpc::Status list(const std::string& channel, epg::ListPatternsResponse* out)
    {
        grpc::ClientContext ctx;
        tavrel::test::authorize(ctx, m_token);
        epg::ListPatternsRequest req;
        req.set_channel_id(channel);
        return m_stub->ListPatterns(&ctx, req, out);
    }

private:
    std::unique_ptr<epg::PatternService::Stub> m_stub;
    std::string m_token;
};

}  // namespace

// Qt Test runs the slots in the order declared here, on the one server started in initTestCase.
// The second test expects no weekly programmes on the channel, so the first must remove the
// pattern it makes.
class TestServerPatterns : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void programmesFollowThePattern();
    void badPatternsAreRefused();

private:
    // The WEEKLY programmes of the channel over the coming 14 days: start → title.
    std::map<int64_t, std::string> weekly();

    // Declared before the clients and so destroyed after them: they go away while the server
    // object still exists.
    std::unique_ptr<TestServer> m_server;
    std::unique_ptr<Patterns> m_patterns;
    std::unique_ptr<GuideClient> m_guide;
};

void TestServerPatterns::initTestCase()
{
    m_server = std::make_unique<TestServer>();
    QVERIFY(m_server->start());
    const std::string token = m_server->login("scheduler");
    m_patterns = std::make_unique<Patterns>(m_server->epg(), token);
    m_guide = std::make_unique<GuideClient>(m_server->epg(), token);
}

// Asks for days 0 to 7 and then 7 to 14, and gathers both answers in one map. The key is the start
// time, so a programme returned by both requests counts once. If either request fails the map is
// empty, even when the first one had programmes. Reading the title with at() needs an English
// title on every weekly programme, which everyDay and the replacement below both set.
std::map<int64_t, std::string> TestServerPatterns::weekly()
{
    std::map<int64_t, std::string> out;
    for (int part = 0; part < 2; ++part) {
        epg::GetScheduleResponse sched;
        if (!m_guide->schedule(kChannel, midnightIn(part * 7), midnightIn(part * 7 + 7), &sched).ok())
            return {};
        for (const auto& e : sched.events())
            if (e.layer() == epg::LAYER_WEEKLY)
                out[e.start().seconds()] = e.title().at("en");
    }
    return out;
}

void TestServerPatterns::programmesFollowThePattern()
{
    Watcher watcher(m_server->epg(), m_server->login("viewer"), {"pattern"});
    epg::ChangeEvent ev;
    // The stream's opening event is taken before anything changes, so the next one read is about
    // the pattern created below.
    QVERIFY(watcher.next(&ev));

    epg::Pattern p = everyDay("05:00", 30);
    auto* off = p.add_exceptions();
    // An exception with only a date takes the programme off that day. The one for day 3 also has a
    // replacement, which is shown instead of the usual programme.
    off->set_date(manilaDate(2));
    auto* special = p.add_exceptions();
    special->set_date(manilaDate(3));
    auto* r = special->mutable_replacement();
    r->set_start("09:00");
    r->set_duration_minutes(60);
    (*r->mutable_title())["en"] = "Feast Mass";
    epg::Pattern created;
    QVERIFY(m_patterns->create(p, &created).ok());
    QVERIFY(!created.id().empty());
    QCOMPARE(created.version(), int64_t(1));
    QVERIFY(watcher.next(&ev));
    QCOMPARE(ev.object_id(), created.id());
    QCOMPARE(ev.kind(), epg::CHANGE_EVENT_KIND_CREATED);

    auto shown = weekly();
    QCOMPARE(shown.size(), size_t(13));  // 14 days, one off
    for (int d = 0; d < 14; ++d) {
        const int64_t morning = midnightIn(d) + 5 * 3600;
        // Days 2 and 3 have nothing at 05:00 and the other twelve days have one programme each.
        // Together with the replacement at 09:00 on day 3 that makes the thirteen counted above.
        QCOMPARE(shown.count(morning), size_t(d == 2 || d == 3 ? 0 : 1));
    }
    QCOMPARE(shown[midnightIn(3) + 9 * 3600], std::string("Feast Mass"));

    // A new start time replaces every programme the pattern made.
    epg::Pattern edit = created;
    edit.mutable_rules(0)->set_start("05:30");
    epg::Pattern updated;
    QVERIFY(m_patterns->update(edit, created.version(), &updated).ok());
    QCOMPARE(updated.version(), created.version() + 1);
    // The same edit again, still naming version 1 while the pattern is now at 2. `updated` must
    // keep its id and version through this refused call, since the removal below uses them.
    QCOMPARE(m_patterns->update(edit, created.version(), &updated).error_code(), grpc::StatusCode::ABORTED);
    shown = weekly();
    QCOMPARE(shown.size(), size_t(13));
    // Day 5 has no exception, so it shows the plain rule: the 05:00 programme is gone and one
    // starts 1800 seconds later, at 05:30. The total of thirteen also shows that the exceptions
    // still apply after the edit.
    QCOMPARE(shown.count(midnightIn(5) + 5 * 3600), size_t(0));
    QCOMPARE(shown.count(midnightIn(5) + 5 * 3600 + 1800), size_t(1));

    epg::ListPatternsResponse listed;
    QVERIFY(m_patterns->list(kChannel, &listed).ok());
    QCOMPARE(listed.patterns_size(), 1);
    QCOMPARE(listed.patterns(0).exceptions_size(), 2);

    // The order matters here. The old version is refused while the pattern still exists, the
    // current one removes it and its programmes, and the same call once more finds no pattern, so
    // the answer changes from ABORTED to NOT_FOUND.
    QCOMPARE(m_patterns->remove(updated.id(), created.version()).error_code(), grpc::StatusCode::ABORTED);
    QVERIFY(m_patterns->remove(updated.id(), updated.version()).ok());
    QVERIFY(weekly().empty());
    QCOMPARE(m_patterns->remove(updated.id(), updated.version()).error_code(), grpc::StatusCode::NOT_FOUND);
}

void TestServerPatterns::badPatternsAreRefused()
{
    epg::Pattern out;
    epg::Pattern noDays = everyDay("06:00", 30);
    noDays.mutable_rules(0)->clear_days_of_week();
    epg::Pattern zero = everyDay("06:00", 0);
    // The second rule is a copy of the first, so both claim 06:00 to 07:00 on the same days.
    epg::Pattern overlapping = everyDay("06:00", 60);
    *overlapping.add_rules() = overlapping.rules(0);
    // The pattern ends on day 10 and its exception is for day 11, a date on which it has no
    // programme to replace or drop.
    epg::Pattern outside = everyDay("06:00", 30);
    outside.set_valid_to(manilaDate(10));
    outside.add_exceptions()->set_date(manilaDate(11));
    for (const auto& bad : {noDays, zero, overlapping, outside}) {
        const auto status = m_patterns->create(bad, &out);
        QCOMPARE(status.error_code(), grpc::StatusCode::INVALID_ARGUMENT);
        QVERIFY(!status.error_message().empty());
    }
    epg::Pattern elsewhere = everyDay("06:00", 30);
    elsewhere.set_channel_id("no-such-channel");
    QCOMPARE(m_patterns->create(elsewhere, &out).error_code(), grpc::StatusCode::NOT_FOUND);
    epg::Pattern unknown = everyDay("06:00", 30);
    unknown.set_id("pattern-000000000000");
    QCOMPARE(m_patterns->update(unknown, 1, &out).error_code(), grpc::StatusCode::NOT_FOUND);
    // The pattern sent here is a valid one, so the refusal can only be about who is asking.
    Patterns viewer(m_server->epg(), m_server->login("viewer"));
    QCOMPARE(viewer.create(everyDay("06:00", 30), &out).error_code(), grpc::StatusCode::PERMISSION_DENIED);
    // None of the refused calls may leave programmes behind, not even in part.
    QVERIFY(weekly().empty());
}

QTEST_GUILESS_MAIN(TestServerPatterns)
#include "test_server_patterns.moc"
