// Scout runs over the real server and its demo catalogue: a run makes proposals with
// confidence and evidence and reports its progress as it goes; a run can be cancelled at
// once, a second run is refused while one runs, a viewer can only look, a run without
// channels takes those without an approved source, web search spends nothing, and a run a crash interrupted reads as
// failed after the restart.
#include <QElapsedTimer>
#include <QTest>

#include <chrono>
#include <set>
#include <thread>

#include "test_server.h"
#include "veltrum/epg/v1/scout.grpc.pb.h"
#include "veltrum/epg/v1/sources.grpc.pb.h"
#include "watcher.h"

namespace epg = veltrum::epg::v1;
using tavrel::test::TestServer;
using tavrel::test::Watcher;

namespace {

// Keeps two stubs on one channel under a single session token, so a test for another role just
// makes another Scout. The calls that change something hand back the raw grpc::Status, because the
// tests check refusals as well as successes.
class Scout {
public:
    Scout(std::shared_ptr<grpc::Channel> channel, std::string token)
        : m_stub(epg::ScoutService::NewStub(channel))
        , m_sources(epg::SourceService::NewStub(channel))
        , m_token(std::move(token))
    {
    }
    // Returns as soon as the server has answered, with the run still going; pass its id to
    // finished() to wait for the end. An empty channel list sends no ids, which leaves the choice
    // of channels to the server.
    grpc::Status start(const std::vector<std::string>& channels, epg::ScoutRun* out, bool useAgent = false,
                       double minHours = 0)
    {
        auto ctx = context();
        epg::StartScoutRequest req;
        for (const auto& c : channels)
            req.add_channel_ids(c);
        req.set_use_agent(useAgent);
        req.set_min_hours(minHours);
        return m_stub->StartScout(ctx.get(), req, out);
    }
    // A failed call is logged and not returned, so a caller notices it through the missing run
    // data.
    epg::ScoutRun get(const std::string& id)
    {
        auto ctx = context();
        epg::GetScoutRunRequest req;
        req.set_id(id);
        epg::ScoutRun out;
        const auto status = m_stub->GetScoutRun(ctx.get(), req, &out);
        if (!status.ok())
            qWarning("GetScoutRun: %s", status.error_message().c_str());
        return out;
    }
    // Polls until the run is no longer running, for at most 30 s.
    epg::ScoutRun finished(const std::string& id)
    {
        // 300 polls with 100 ms between them make up the 30 s.
        for (int i = 0; i < 300; ++i) {
            const auto run = get(id);
            if (run.state() != epg::SCOUT_RUN_STATE_RUNNING)
                return run;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        // After the last poll the run is returned even if it is still running, so the caller's
        // check of the state fails instead of the test hanging.
        return get(id);
    }
    grpc::Status cancel(const std::string& id, epg::ScoutRun* out)
    {
        auto ctx = context();
        epg::CancelScoutRequest req;
        req.set_id(id);
        return m_stub->CancelScout(ctx.get(), req, out);
    }
    // Without a status argument a failed call cannot be told from an empty catalogue; pass one
    // where the difference matters.
    std::vector<epg::CatalogFeed> catalog(grpc::Status* status = nullptr)
    {
        auto ctx = context();
        epg::ListCatalogResponse out;
        const auto s = m_stub->ListCatalog(ctx.get(), {}, &out);
        if (status)
            *status = s;
        return {out.feeds().begin(), out.feeds().end()};
    }
    grpc::Status addFeed(const std::string& url, const std::string& site, epg::CatalogFeed* out)
    {
        auto ctx = context();
        epg::AddCatalogFeedRequest req;
        req.set_url(url);
        req.set_site(site);
        return m_stub->AddCatalogFeed(ctx.get(), req, out);
    }
    // The request must carry the feed's current version, so the catalogue is listed first to find
    // it. An unknown id gives NOT_FOUND from here, without a removal request to the server.
    grpc::Status removeFeed(const std::string& id)
    {
        for (const auto& f : catalog())
            if (f.id() == id) {
                auto ctx = context();
                epg::RemoveCatalogFeedRequest req;
                req.set_id(id);
                req.set_expected_version(f.version());
                epg::RemoveCatalogFeedResponse out;
                return m_stub->RemoveCatalogFeed(ctx.get(), req, &out);
            }
        return grpc::Status(grpc::StatusCode::NOT_FOUND, "not in the catalogue");
    }
    // The status is dropped and a failed call gives an empty list; the caller finds out when it
    // looks up the ids it expects.
    std::vector<epg::Proposal> proposals(const std::string& channel)
    {
        auto ctx = context();
        epg::ListProposalsRequest req;
        req.set_channel_id(channel);
        epg::ListProposalsResponse out;
        m_sources->ListProposals(ctx.get(), req, &out);
        return {out.proposals().begin(), out.proposals().end()};
    }

private:
    // A ClientContext serves one call and cannot be copied or moved, hence a new one on the heap
    // each time. The deadline is a point in time, not a duration, so it too is worked out per
    // call: a server that hangs costs 10 s and then an error.
    std::unique_ptr<grpc::ClientContext> context()
    {
        auto ctx = std::make_unique<grpc::ClientContext>();
        tavrel::test::authorize(*ctx, m_token);
        ctx->set_deadline(std::chrono::system_clock::now() + std::chrono::seconds(10));
        return ctx;
    }

    std::unique_ptr<epg::ScoutService::Stub> m_stub;
    std::unique_ptr<epg::SourceService::Stub> m_sources;
    std::string m_token;
};

// The pointer leads into the run passed in, so it holds only while that run lives and is not
// assigned again. A channel without a result gives nullptr.
const epg::ScoutChannelResult* resultFor(const epg::ScoutRun& run, const std::string& channel)
{
    for (const auto& r : run.results())
        if (r.channel_id() == channel)
            return &r;
    return nullptr;
}

}  // namespace

// Qt Test runs the slots in the order declared, and they share one server with its catalogue and
// proposals. A test that adds the slow feed must remove it again before waiting for a run to
// finish, or that run has to sit through the download.
class TestServerScout : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void runProposesWhatMatchesAndReportsProgress();
    void runIsCancelledAtOnceAndOnlyOneRuns();
    void viewerCanOnlyLook();
    void sourcelessRunWithoutWebSearch();
    void runInterruptedByCrashReadsAsFailed();

private:
    // Adds a catalogue feed that takes about 20 s to download, so a run stays running.
    std::string addSlowFeed();

    // Declared before m_scout and therefore destroyed after it, so the client goes before its
    // server.
    std::unique_ptr<TestServer> m_server;
    std::unique_ptr<Scout> m_scout;
};

// If a check fails here, Qt Test skips the test functions, so they may rely on both members being
// set. The scheduler role is used because it may start runs, which a viewer may not.
void TestServerScout::initTestCase()
{
    m_server = std::make_unique<TestServer>();
    QVERIFY(m_server->start());
    m_scout = std::make_unique<Scout>(m_server->epg(), m_server->login("scheduler"));
}

// Returns the new feed's id, or an empty string if the catalogue is empty or the server refuses
// the feed; callers must check for that.
std::string TestServerScout::addSlowFeed()
{
    const auto feeds = m_scout->catalog();
    if (feeds.empty())
        return {};
    const std::string url = feeds[0].url();
    const std::string base = url.substr(0, url.find("/catalog/"));
    epg::CatalogFeed added;
    const auto status = m_scout->addFeed(base + "/broken/slow.xml", "Slow Guide", &added);
    if (!status.ok())
        qWarning("AddCatalogFeed: %s", status.error_message().c_str());
    return added.id();
}

void TestServerScout::runProposesWhatMatchesAndReportsProgress()
{
    Watcher watcher(m_server->epg(), m_server->login("owner"), {"scout_run", "proposal"});
    epg::ChangeEvent ready;
    // Waiting for the first event before starting the run means the subscription stands, so the
    // run's creation cannot slip past the watcher.
    QVERIFY(watcher.next(&ready));

    // Dalisay and Tinig have no source; the only feed naming Luzon One is disabled.
    const std::vector<std::string> channels = {"dalisay", "tinig", "luzon-one"};
    epg::ScoutRun run;
    const auto status = m_scout->start(channels, &run);
    QVERIFY2(status.ok(), status.error_message().c_str());
    QCOMPARE(run.state(), epg::SCOUT_RUN_STATE_RUNNING);
    QCOMPARE(run.channels_total(), 3);
    QCOMPARE(run.started_by(), std::string("scheduler"));

    run = m_scout->finished(run.id());
    QCOMPARE(run.state(), epg::SCOUT_RUN_STATE_DONE);
    QCOMPARE(run.channels_done(), 3);
    QVERIFY(run.finished_at().seconds() >= run.started_at().seconds());
    // The run was started without the agent, so no tokens may be counted.
    QCOMPARE(run.agent_tokens(), int64_t(0));

    const auto* dalisay = resultFor(run, "dalisay");
    QVERIFY(dalisay);
    // "Dalisay Faith" and "DALISAY FAITH TV", in two feeds.
    QCOMPARE(dalisay->proposal_ids_size(), 2);
    QCOMPARE(dalisay->found_by(), std::string("Pinas TV Guide"));
    // Two days of programmes, 2 x 24 hours.
    QCOMPARE(dalisay->best_hours(), 48.0);
    const auto* luzon = resultFor(run, "luzon-one");
    QVERIFY(luzon);
    QCOMPARE(luzon->proposal_ids_size(), 0);
    // A channel for which nothing was found still gets a result, and its note must not be blank.
    QVERIFY(!luzon->note().empty());
    QVERIFY(resultFor(run, "tinig") && resultFor(run, "tinig")->proposal_ids_size() >= 1);
    // The sum over the channels must match the run's own counter; it also tells the event loop
    // below how many proposals to wait for.
    int made = 0;
    for (const auto& r : run.results())
        made += r.proposal_ids_size();
    QCOMPARE(run.proposals_created(), made);

    // The proposals are stored on the channel with what makes them worth a look.
    std::map<std::string, epg::Proposal> byId;
    for (const auto& p : m_scout->proposals("dalisay"))
        byId[p.id()] = p;
    // These start at the opposite ends of the confidence range, so the first proposal sets both.
    // Two equal confidences leave best equal to worst and fail the check after the loop.
    double best = 0, worst = 1;
    for (const auto& id : dalisay->proposal_ids()) {
        // Checked before byId[id], which would quietly insert an empty proposal for an unknown id.
        QVERIFY2(byId.count(id), id.c_str());
        const epg::Proposal& p = byId[id];
        QVERIFY(p.confidence() > 0 && p.confidence() <= 1);
        QVERIFY2(p.evidence().find("Dalisay Faith") != std::string::npos
                     || p.evidence().find("DALISAY FAITH") != std::string::npos,
                 p.evidence().c_str());
        QCOMPARE(p.source().state(), epg::SOURCE_STATE_PROPOSED);
        QVERIFY(p.source().url().find("/catalog/") != std::string::npos);
        QVERIFY(!p.source().feed_channel_id().empty());
        best = std::max(best, p.confidence());
        worst = std::min(worst, p.confidence());
    }
    // Two days ahead beat the rest of today.
    QVERIFY2(best > worst, "the thinner feed's proposal is not less confident");

    // The catalogue records the scan: the broken feed its error, the disabled one nothing.
    for (const auto& f : m_scout->catalog()) {
        if (f.site() == "EPG Mirror") {
            QVERIFY(f.last_error().find("503") != std::string::npos);
        } else if (f.enabled()) {
            QVERIFY2(f.last_error().empty(), f.last_error().c_str());
            // Times are compared in whole seconds, so a scan within the second the run started
            // counts as part of it.
            QVERIFY(f.last_scanned().seconds() >= run.started_at().seconds());
            QVERIFY(f.channels_in_feed() > 0);
        } else {
            QVERIFY(f.last_scanned().seconds() < run.started_at().seconds());
        }
    }

    // Watchers saw the run begin, move once per channel and end, and each proposal made.
    int runUpdates = 0;
    // A set, so that a proposal announced twice is counted once.
    std::set<std::string> proposalsSeen;
    bool created = false;
    // Four updates are one for each of the three channels and one for the end. Both counts are
    // awaited together because run and proposal events may come interleaved.
    while (runUpdates < 4 || int(proposalsSeen.size()) < made) {
        epg::ChangeEvent e;
        QVERIFY(watcher.next(&e));
        // Matching the id keeps events of other runs out of the count; the comparisons below add 1
        // when true and 0 when false.
        if (e.object_type() == "scout_run" && e.object_id() == run.id()) {
            created |= e.kind() == epg::CHANGE_EVENT_KIND_CREATED;
            runUpdates += e.kind() == epg::CHANGE_EVENT_KIND_UPDATED;
        } else if (e.object_type() == "proposal" && e.kind() == epg::CHANGE_EVENT_KIND_CREATED) {
            proposalsSeen.insert(e.object_id());
        }
    }
    QVERIFY(created);
    watcher.cancel();
}

void TestServerScout::runIsCancelledAtOnceAndOnlyOneRuns()
{
    // The slow download keeps the first run going while the second start and the cancel are tried.
    const std::string slow = addSlowFeed();
    QVERIFY(!slow.empty());
    epg::CatalogFeed again;
    // Whichever feed is listed last, its URL is already in the catalogue, so adding it again must
    // be refused.
    const auto twice = m_scout->addFeed(m_scout->catalog().back().url(), "", &again);
    QCOMPARE(twice.error_code(), grpc::StatusCode::FAILED_PRECONDITION);

    epg::ScoutRun run;
    QVERIFY(m_scout->start({"tinig"}, &run).ok());
    epg::ScoutRun second;
    const auto refused = m_scout->start({"dalisay"}, &second);
    QCOMPARE(refused.error_code(), grpc::StatusCode::FAILED_PRECONDITION);
    QVERIFY(!refused.error_message().empty());

    QElapsedTimer timer;
    timer.start();
    epg::ScoutRun cancelled;
    const auto status = m_scout->cancel(run.id(), &cancelled);
    QVERIFY2(status.ok(), status.error_message().c_str());
    // One second is far below the 20 s or so of the download, so passing shows that cancelling
    // does not wait for it.
    QVERIFY(timer.elapsed() < 1000);
    QCOMPARE(cancelled.state(), epg::SCOUT_RUN_STATE_CANCELLED);
    // Read back with a separate call, to check the state the server keeps and not just its answer
    // to the cancel.
    QCOMPARE(m_scout->get(run.id()).state(), epg::SCOUT_RUN_STATE_CANCELLED);
    QCOMPARE(m_scout->cancel(run.id(), &cancelled).error_code(), grpc::StatusCode::FAILED_PRECONDITION);

    // The cancelled run's download may still be under way: a new run may start all the same.
    QVERIFY(m_scout->removeFeed(slow).ok());
    QVERIFY(m_scout->start({"dalisay"}, &second).ok());
    QCOMPARE(m_scout->finished(second.id()).state(), epg::SCOUT_RUN_STATE_DONE);
    // Checked once more after the second run is done: whatever is left of the first run must not
    // overwrite its cancelled state.
    QCOMPARE(m_scout->get(run.id()).state(), epg::SCOUT_RUN_STATE_CANCELLED);
}

void TestServerScout::viewerCanOnlyLook()
{
    Scout viewer(m_server->epg(), m_server->login("viewer"));
    grpc::Status listed;
    QVERIFY(!viewer.catalog(&listed).empty());
    QVERIFY(listed.ok());
    epg::ScoutRun run;
    const auto start = viewer.start({"tinig"}, &run);
    QCOMPARE(start.error_code(), grpc::StatusCode::PERMISSION_DENIED);
    // The exact text is compared, so rewording the message on the server means changing it here
    // too.
    QCOMPARE(start.error_message(), std::string("Your role cannot change the guide."));
    epg::CatalogFeed feed;
    QCOMPARE(viewer.addFeed("http://127.0.0.1:9/feed.xml", "", &feed).error_code(),
             grpc::StatusCode::PERMISSION_DENIED);
    // removeFeed() lists the catalogue first, which a viewer may do, so the refusal comes from the
    // server's removal call and not from the local NOT_FOUND.
    QCOMPARE(viewer.removeFeed(viewer.catalog().front().id()).error_code(), grpc::StatusCode::PERMISSION_DENIED);
}

void TestServerScout::sourcelessRunWithoutWebSearch()
{
    // No channels named: every channel without an approved source, here the two without
    // any and the two whose source is only proposed.
    epg::ScoutRun run;
    const auto status = m_scout->start({}, &run, true);
    QVERIFY2(status.ok(), status.error_message().c_str());
    QVERIFY(run.use_agent());
    // Two channels without a source plus two with a proposed one. Dalisay counts even with
    // proposals from an earlier run, since a proposal is not an approved source.
    QCOMPARE(run.channels_total(), 4);
    run = m_scout->finished(run.id());
    QCOMPARE(run.state(), epg::SCOUT_RUN_STATE_DONE);
    // The agent was asked for, yet nothing may be spent when web search is not available.
    QCOMPARE(run.agent_tokens(), int64_t(0));
    std::set<std::string> scouted;
    for (const auto& r : run.results()) {
        scouted.insert(r.channel_id());
        QVERIFY2(r.note().find("Web search is not available") != std::string::npos, r.note().c_str());
    }
    // Comparing sets leaves the order of the results open. The extra parentheses keep the macro
    // from splitting the braced list at its commas.
    QCOMPARE(scouted, (std::set<std::string>{"dalisay", "likha", "mindanao-net", "tinig"}));
}

void TestServerScout::runInterruptedByCrashReadsAsFailed()
{
    // The slow feed makes sure the run is still going when the server is killed.
    const std::string slow = addSlowFeed();
    QVERIFY(!slow.empty());
    epg::ScoutRun run;
    QVERIFY(m_scout->start({"tinig"}, &run).ok());
    m_server->kill9();
    QVERIFY(m_server->start());
    // The old Scout holds a channel and a token from before the kill, so a new one is made with a
    // new login.
    m_scout = std::make_unique<Scout>(m_server->epg(), m_server->login("scheduler"));

    const auto after = m_scout->get(run.id());
    QCOMPARE(after.state(), epg::SCOUT_RUN_STATE_FAILED);
    QVERIFY(!after.error().empty());
    QVERIFY(after.finished_at().seconds() > 0);
    // The feed outlived the restart in the catalogue, so it has to go before the next run. That
    // run also shows that the interrupted one no longer blocks a start.
    QVERIFY(m_scout->removeFeed(slow).ok());
    epg::ScoutRun next;
    QVERIFY(m_scout->start({"tinig"}, &next).ok());
    QCOMPARE(m_scout->finished(next.id()).state(), epg::SCOUT_RUN_STATE_DONE);
}

// Runs the slots under a QCoreApplication, without a display. The moc include after it is needed
// because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestServerScout)
#include "test_server_scout.moc"
