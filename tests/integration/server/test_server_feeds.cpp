// Feeds over the real server: a test HTTP server serves fixtures, and the server fetches
// them into revisions in each channel mode, records each kind of failure as the channel's
// last error, probes feeds (gzip-encoded, and over https from a private CA), fetches on
// its own schedule, and keeps sources and proposals with versions, rights, audit and
// change events.
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <httplib.h>
#include <zlib.h>

#include <algorithm>
#include <condition_variable>
#include <functional>
#include <future>
#include <mutex>
#include <set>
#include <thread>

#include "demo_guide.h"
#include "feeds/feed_writer.h"
#include "guide_client.h"
#include "test_server.h"
#include "veltrum/epg/v1/channels.grpc.pb.h"
#include "veltrum/epg/v1/sources.grpc.pb.h"
#include "watcher.h"

namespace epg = veltrum::epg::v1;
using tavrel::server::Feed;
using tavrel::test::GuideClient;
using tavrel::test::TestServer;
using tavrel::test::Watcher;

namespace {

constexpr int64_t kHour = 3600;
constexpr int64_t kDay = 24 * kHour;

// The index of a demo channel.
size_t demoIndex(const std::string& id)
{
    const auto& channels = tavrel::server::demoChannels();
    for (size_t i = 0; i < channels.size(); ++i)
        if (id == channels[i].id)
            return i;
    // qFatal ends the process, so a mistyped channel id stops the whole run and no return value is
    // needed after it.
    qFatal("no demo channel %s", id.c_str());
}

// The feed the demo seeded for a channel, as XMLTV, with `edit` applied to it.
std::string demoFeed(const std::string& id, const std::function<void(std::vector<epg::Event>&)>& edit = {})
{
    // The range has to be the one the demo seeded. Then an unedited feed matches the stored guide,
    // and a feed with one edited title differs in exactly one programme, which fetchInEachMode()
    // counts.
    const int64_t midnight = tavrel::server::manilaMidnight(tavrel::test::nowSeconds());
    auto programmes = tavrel::server::demoProgrammes(demoIndex(id), midnight, midnight + 15 * kDay);
    // The default argument is an empty std::function, which tests false; calling it would throw.
    if (edit)
        edit(programmes);
    Feed feed;
    // The channel id also serves as the feed's own channel id, which is what addPrimarySource()
    // sets on the source.
    feed.channels.push_back({id, id});
    for (auto& e : programmes)
        feed.programmes.push_back({id, e});
    return tavrel::server::writeXmltv(feed);
}

// The first programme starting more than two days ahead.
epg::Event& later(std::vector<epg::Event>& programmes)
{
    // Returns a reference into the vector, so callers edit the programme in place. Taking the
    // first match as the earliest relies on the programmes being in order of start.
    const int64_t t = tavrel::test::nowSeconds() + 2 * kDay;
    for (auto& e : programmes)
        if (e.start().seconds() > t)
            return e;
    // Needs at least one programme: back() on an empty vector is undefined.
    return programmes.back();
}

// Packs the data in a single deflate call, which works because the output buffer is sized for the
// worst case beforehand.
std::string gzip(const std::string& data)
{
    // Zeroing the structure leaves the allocator pointers null, which tells zlib to use its own.
    z_stream z{};
    deflateInit2(&z, Z_BEST_SPEED, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY);  // 16: gzip framing
    std::string out(deflateBound(&z, uLong(data.size())) + 64, '\0');
    // zlib's input pointer is not const by default, though deflate only reads from it.
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    z.avail_in = uInt(data.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = uInt(out.size());
    deflate(&z, Z_FINISH);
    // Cuts the worst-case buffer to the bytes actually written; the rest is zero padding that
    // would follow the gzip stream.
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

// A development PKI in `dir` whose EPG certificate names localhost and 127.0.0.1.
bool makePki(const QString& dir)
{
    // QProcess::execute returns a negative value if the program cannot start or crashes, so
    // comparing with 0 covers those cases too. The directory then holds the ca.crt, epg.crt and
    // epg.key that this test uses.
    return QProcess::execute(qEnvironmentVariable("TAVREL_SERVER"), {"pki", "--out", dir, "--epg-name", "localhost"})
           == 0;
}

// An https fixture server on a loopback port, serving `body` with the certificate in `pki`.
class HttpsFeed {
public:
    HttpsFeed(const QString& pki, std::string body)
        : m_server((pki + "/epg.crt").toStdString().c_str(), (pki + "/epg.key").toStdString().c_str())
    {
        m_server.Get("/guide.xml", [body = std::move(body)](const httplib::Request&, httplib::Response& res) {
            res.set_content(body, "application/xml");
        });
        // Binding here, before the thread starts, makes the port known when the constructor
        // returns, so url() is usable at once.
        m_port = m_server.bind_to_any_port("127.0.0.1");
        m_thread = std::thread([this] { m_server.listen_after_bind(); });
    }
    ~HttpsFeed()
    {
        // stop() makes listen_after_bind() return. Without it the join would wait forever, and
        // destroying a thread that was not joined would terminate the process.
        m_server.stop();
        m_thread.join();
    }
    // Uses the host name that makePki() put into the certificate, so that name verification can
    // succeed.
    std::string url() const { return "https://localhost:" + std::to_string(m_port) + "/guide.xml"; }

private:
    httplib::SSLServer m_server;
    int m_port = 0;
    std::thread m_thread;
};

// Adds a source for `channel` at `url`, makes it primary and returns it.
epg::Source addPrimarySource(epg::SourceService::Stub& sources, const std::string& token, const std::string& channel,
                             const std::string& url)
{
    // A gRPC client context serves a single call, so each of the two calls gets a new one.
    auto context = [&] {
        auto ctx = std::make_unique<grpc::ClientContext>();
        tavrel::test::authorize(*ctx, token);
        return ctx;
    };
    epg::AddSourceRequest add;
    add.mutable_source()->set_channel_id(channel);
    add.mutable_source()->set_kind("xmltv");
    add.mutable_source()->set_url(url);
    add.mutable_source()->set_feed_channel_id(channel);
    epg::Source added;
    auto status = sources.AddSource(context().get(), add, &added);
    // Failures are only logged, since QVERIFY returns without a value and cannot be used in a
    // function that returns one. The caller then gets a source with empty fields.
    if (!status.ok())
        qWarning() << "AddSource:" << status.error_message().c_str();
    epg::SetPrimaryRequest primary;
    primary.set_source_id(added.id());
    // Uses the version from the AddSource reply; a source changed in between would no longer match
    // it.
    primary.set_expected_version(added.version());
    epg::Source out;
    status = sources.SetPrimary(context().get(), primary, &out);
    if (!status.ok())
        qWarning() << "SetPrimary:" << status.error_message().c_str();
    return out;
}

// Reads the change stream until a change of `type` (and `id`, when given) arrives.
bool awaitChange(Watcher& watcher, const std::string& type, const std::string& id = {})
{
    epg::ChangeEvent change;
    // Changes that do not match are consumed and dropped. Callers must therefore await changes in
    // the order they arrive, and a second wait for the same id sees only a newer change.
    while (watcher.next(&change))
        if (change.object_type() == type && (id.empty() || change.object_id() == id))
            return true;
    return false;
}

}  // namespace

// The slots share one server and one fixture HTTP server, both started in initTestCase(), and run
// in the order they are declared. Sources, revisions and failure counts carry over from slot to
// slot, so the checks either compare with a value read just before or use a channel whose state is
// known. The last slot starts a second server, because it needs a short fetch interval.
class TestServerFeeds : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void demoSourcesHaveTheirOwnAddresses();  // first, before the other slots add sources
    void fetchInEachMode();
    void fetchFailures_data();
    void fetchFailures();
    void fetchRefusals();
    void probe();
    void gzipFeed();
    void httpsFeedFromPrivateCa();
    void sourceCalls();
    void proposals();
    void periodicFetchSharesItsDownload();

private:
    // Serves `body` at `path` of the fixture server.
    void serve(const std::string& path, const std::string& body);
    std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(m_port) + path; }
    epg::Source primarySource(const std::string& channel, const std::string& path)
    {
        return addPrimarySource(*m_sources, m_owner, channel, url(path));
    }
    epg::ProbeFeedResponse probeFeed(const std::string& url, grpc::Status* status);
    grpc::Status fetchNow(const std::string& channel, epg::Revision* out = nullptr);
    epg::ChannelHealth health(const std::string& channel);
    std::unique_ptr<grpc::ClientContext> context(const std::string& token) const;

    httplib::Server m_http;
    std::thread m_httpThread;
    int m_port = 0;
    // The fixture server answers on its own threads, so this mutex guards both m_bodies and the
    // state of /held/ below.
    std::mutex m_bodiesMutex;
    // Keyed by the full request path, such as /feeds/himig.xml; /gzip/ and /held/ look up the same
    // entries under /feeds/.
    std::map<std::string, std::string> m_bodies;
    // /held/ answers wait until released; once one has been answered, the rest get 404.
    std::condition_variable m_heldChanged;
    // Counts requests that arrived before the first one was answered; the later ones that get 404
    // are left out.
    int m_heldRequests = 0;
    bool m_heldReleased = false;
    bool m_heldAnswered = false;
    QTemporaryDir m_feedPki;  // the private CA that --feed-ca trusts

    // Held by pointer because its arguments need the CA made in initTestCase(), and because
    // cleanupTestCase() has to end it before the fixture server.
    std::unique_ptr<TestServer> m_server;
    std::string m_owner, m_viewer;
    std::unique_ptr<epg::SourceService::Stub> m_sources;
    std::unique_ptr<epg::ChannelService::Stub> m_channels;
};

// Builds things in the order they depend on each other: fixture routes, their port, the private
// CA, then the server that is given the CA's path, and last the logins and stubs that need the
// running server.
void TestServerFeeds::initTestCase()
{
    m_http.Get("/feeds/(.*)", [this](const httplib::Request& req, httplib::Response& res) {
        std::lock_guard lock(m_bodiesMutex);
        auto it = m_bodies.find(req.path);
        if (it == m_bodies.end()) {
            res.status = 404;
            return;
        }
        res.set_content(it->second, "application/xml");
    });
    m_http.Get("/gzip/(.*)", [this](const httplib::Request& req, httplib::Response& res) {
        std::lock_guard lock(m_bodiesMutex);
        // Maps /gzip/packed.xml to the body stored as /feeds/packed.xml, so one serve() call
        // covers both the plain and the packed address.
        auto it = m_bodies.find("/feeds/" + req.matches[1].str());
        if (it == m_bodies.end()) {
            res.status = 404;
            return;
        }
        // A type the fixture server would not compress again.
        res.set_content(gzip(it->second), "application/octet-stream");
        res.set_header("Content-Encoding", "gzip");
    });
    m_http.Get("/held/(.*)", [this](const httplib::Request& req, httplib::Response& res) {
        std::unique_lock lock(m_bodiesMutex);
        // The server's job goes on fetching after the first answer. A 404 gives it no document, so
        // no further revision comes from this address, and returning before the counter keeps the
        // count at the requests that mattered.
        if (m_heldAnswered) {
            res.status = 404;
            return;
        }
        ++m_heldRequests;
        m_heldChanged.notify_all();
        // Waiting releases the mutex, so other handlers and the test can go on meanwhile. The 30
        // second limit lets the handler finish even if a failed check means that nobody releases
        // it.
        m_heldChanged.wait_for(lock, std::chrono::seconds(30), [this] { return m_heldReleased; });
        m_heldAnswered = true;
        // The wait took the mutex again, so reading the map is still guarded. An address nobody
        // stored would give an empty body here, not a 404.
        res.set_content(m_bodies["/feeds/" + req.matches[1].str()], "application/xml");
    });
    m_http.Get("/status/503", [](const httplib::Request&, httplib::Response& res) { res.status = 503; });
    // Endless: only the size limit ends it.
    m_http.Get("/endless.xml", [](const httplib::Request&, httplib::Response& res) {
        // A chunked answer announces no length, so the reader has to count as it goes. With 64 KiB
        // blocks, 16 of them make exactly the 1 MiB limit and the next one passes it.
        res.set_chunked_content_provider("application/xml", [](size_t, httplib::DataSink& sink) {
            static const std::string block(64 * 1024, ' ');
            return sink.write(block.data(), block.size());
        });
    });
    m_http.Get("/slow.xml", [](const httplib::Request&, httplib::Response& res) {
        // Sends 8 bytes every half second, about 160 bytes in the 10 seconds allowed. Data keeps
        // arriving, so a limit on the silence between reads would not trip; only one on the whole
        // download does.
        res.set_chunked_content_provider("application/xml", [](size_t, httplib::DataSink& sink) {
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
            return sink.write("<!-- -->", 8);
        });
    });
    m_http.Get("/loop", [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/loop"); });
    m_http.Get("/to-ftp",
               [](const httplib::Request&, httplib::Response& res) { res.set_redirect("ftp://127.0.0.1/feed.xml"); });
    m_http.Get("/moved", [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/feeds/moved.xml"); });
    // Gives a negative value when no port could be bound. Every URL of the fixture contains this
    // port, so it must be known before any source is added.
    m_port = m_http.bind_to_any_port("127.0.0.1");
    QVERIFY(m_port > 0);
    m_httpThread = std::thread([this] { m_http.listen_after_bind(); });

    QVERIFY(makePki(m_feedPki.path()));
    // fetchFailures_data() expects these limits in its messages: 1048576 bytes read as "1 MiB" and
    // 10s as "10 seconds". Change them together.
    m_server = std::make_unique<TestServer>(true, QStringList{"--feed-max-bytes", "1048576", "--fetch-timeout", "10s",
                                                              "--feed-ca", m_feedPki.path() + "/ca.crt"});
    QVERIFY(m_server->start());
    m_owner = m_server->login("owner");
    m_viewer = m_server->login("viewer");
    m_sources = epg::SourceService::NewStub(m_server->epg());
    m_channels = epg::ChannelService::NewStub(m_server->epg());
}

void TestServerFeeds::cleanupTestCase()
{
    // The server goes first, so its fetches still find the fixture server for as long as it runs.
    m_server.reset();
    m_http.stop();
    // If initTestCase() failed before starting the thread, joining it would throw.
    if (m_httpThread.joinable())
        m_httpThread.join();
}

void TestServerFeeds::serve(const std::string& path, const std::string& body)
{
    // Storing under the same path replaces the body, which is how a test makes a feed change
    // between two fetches.
    std::lock_guard lock(m_bodiesMutex);
    m_bodies[path] = body;
}

// Makes a new context per call, since gRPC does not allow reuse. Callers pass context(...).get()
// directly: the temporary lives until the end of the full expression, which covers the blocking
// call.
std::unique_ptr<grpc::ClientContext> TestServerFeeds::context(const std::string& token) const
{
    auto ctx = std::make_unique<grpc::ClientContext>();
    tavrel::test::authorize(*ctx, token);
    return ctx;
}

// Calls as the viewer, so the slots that use it also show that probing needs no higher role.
epg::ProbeFeedResponse TestServerFeeds::probeFeed(const std::string& url, grpc::Status* status)
{
    epg::ProbeFeedRequest req;
    req.set_url(url);
    req.set_kind("xmltv");
    epg::ProbeFeedResponse resp;
    *status = m_sources->ProbeFeed(context(m_viewer).get(), req, &resp);
    return resp;
}

// Without a revision in the reply, the output is a default message with id 0; callers read that as
// nothing new. It is overwritten on failure too.
grpc::Status TestServerFeeds::fetchNow(const std::string& channel, epg::Revision* out)
{
    epg::FetchNowRequest req;
    req.set_channel_id(channel);
    epg::FetchNowResponse resp;
    auto status = m_channels->FetchNow(context(m_owner).get(), req, &resp);
    if (out)
        *out = resp.revision();
    return status;
}

// Finds the channel in the full listing. If the call fails or the id is not listed, the result is
// a default message with version 0 and empty fields.
epg::ChannelHealth TestServerFeeds::health(const std::string& channel)
{
    epg::ListChannelsResponse resp;
    m_channels->ListChannels(context(m_owner).get(), epg::ListChannelsRequest(), &resp);
    for (const auto& c : resp.channels())
        if (c.id() == channel)
            return c;
    return {};
}

void TestServerFeeds::demoSourcesHaveTheirOwnAddresses()
{
    epg::ListChannelsResponse channels;
    QVERIFY(m_channels->ListChannels(context(m_owner).get(), epg::ListChannelsRequest(), &channels).ok());
    int withTwo = 0;
    for (const auto& c : channels.channels()) {
        epg::ListSourcesRequest req;
        req.set_channel_id(c.id());
        epg::ListSourcesResponse resp;
        QVERIFY(m_sources->ListSources(context(m_owner).get(), req, &resp).ok());
        // Made anew for each channel, so two channels may share an address, but one channel may
        // not list it twice.
        std::set<std::string> urls;
        for (const auto& s : resp.sources())
            QVERIFY2(urls.insert(s.url()).second, (c.id() + " lists " + s.url() + " twice").c_str());
        withTwo += resp.sources_size() > 1;
    }
    // A channel with a single source cannot list an address twice, so this makes sure the check
    // above had real cases.
    QVERIFY(withTwo > 5);
}

void TestServerFeeds::fetchInEachMode()
{
    // Auto, every check passing: accepted at once; the same feed again changes nothing.
    serve("/feeds/himig.xml",
          demoFeed("himig", [](auto& p) { (*later(p).mutable_title())["en"] = "Concert Special"; }));
    primarySource("himig", "/feeds/himig.xml");
    epg::Revision r;
    QVERIFY(fetchNow("himig", &r).ok());
    QVERIFY(r.id() > 0);
    QCOMPARE(r.status(), epg::REVISION_STATUS_ACCEPTED);
    // The feed covers 15 days but differs from the seeded guide in one title, so just that
    // programme counts as changed.
    QCOMPARE(r.changed(), 1);
    QVERIFY(fetchNow("himig", &r).ok());
    // Id 0 means that the reply carried no revision: the feed now equals the guide that the first
    // fetch updated.
    QCOMPARE(r.id(), int64_t(0));
    const auto himig = health("himig");
    QVERIFY(himig.last_success_at().seconds() >= tavrel::test::nowSeconds() - 60);
    QCOMPARE(himig.last_error(), std::string());

    // Auto with a failing check: waits.
    serve("/feeds/himig.xml", demoFeed("himig", [](auto& p) { (*later(p).mutable_title())["en"] = "TBA"; }));
    QVERIFY(fetchNow("himig", &r).ok());
    QCOMPARE(r.status(), epg::REVISION_STATUS_PENDING);
    // Here the failed check is what holds the revision back, as the same channel accepted the
    // previous change at once.
    QVERIFY(!r.checks_passed());

    // Review: waits; a newer fetch supersedes it.
    serve("/feeds/kusina.xml", demoFeed("kusina", [](auto& p) { (*later(p).mutable_title())["en"] = "Fiesta"; }));
    primarySource("kusina", "/feeds/kusina.xml");
    epg::Revision first, second;
    QVERIFY(fetchNow("kusina", &first).ok());
    QCOMPARE(first.status(), epg::REVISION_STATUS_PENDING);
    // The checks passed and the revision still waits, so it is the channel's mode that holds it,
    // unlike the case above.
    QVERIFY(first.checks_passed());
    serve("/feeds/kusina.xml", demoFeed("kusina", [](auto& p) { (*later(p).mutable_title())["en"] = "Fiesta Night"; }));
    QVERIFY(fetchNow("kusina", &second).ok());
    QVERIFY(second.id() > first.id());
    GuideClient guide(m_server->epg(), m_owner);
    epg::ListRevisionsRequest req;
    req.set_channel_id("kusina");
    req.set_status(epg::REVISION_STATUS_SUPERSEDED);
    epg::ListRevisionsResponse resp;
    QVERIFY(guide.revisions(req, &resp).ok());
    // Looks for the first revision among the results instead of expecting it alone, as the channel
    // may have other superseded ones.
    QVERIFY(std::any_of(resp.revisions().begin(), resp.revisions().end(),
                        [&](const epg::Revision& x) { return x.id() == first.id(); }));
    // The same feed again, while the revision waits: nothing new to review.
    QVERIFY(fetchNow("kusina", &r).ok());
    QCOMPARE(r.id(), int64_t(0));
    req.set_status(epg::REVISION_STATUS_PENDING);
    QVERIFY(guide.revisions(req, &resp).ok());
    // Exactly one waits: the newer fetch took the older revision's place, and the repeated fetch
    // added none.
    QCOMPARE(resp.revisions_size(), 1);
    QCOMPARE(resp.revisions(0).id(), second.id());

    // A redirect to the feed is followed.
    serve("/feeds/moved.xml", demoFeed("kusina"));
    // The source points at /moved, which answers with a redirect to /feeds/moved.xml, so success
    // means that the second address was read.
    primarySource("kusina", "/moved");
    QVERIFY(fetchNow("kusina", &r).ok());
}

void TestServerFeeds::fetchFailures_data()
{
    QTest::addColumn<QString>("path");
    // The numbers are gRPC status codes: 5 is NOT_FOUND and 9 is FAILED_PRECONDITION. Only the
    // feed's own 404 maps to 5.
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("error");  // the start of the channel's last error

    QTest::newRow("503") << "/status/503" << 9 << "The feed answered HTTP 503.";
    QTest::newRow("404") << "/feeds/missing.xml" << 5 << "The feed answered HTTP 404.";
    QTest::newRow("endless") << "/endless.xml" << 9 << "The feed is larger than 1 MiB.";
    QTest::newRow("slow") << "/slow.xml" << 9 << "The feed did not arrive within 10 seconds.";
    QTest::newRow("redirect loop") << "/loop" << 9 << "The feed redirects more than 5 times.";
    QTest::newRow("redirect to ftp") << "/to-ftp" << 9 << "The feed redirects to an address that is not http or https.";
    QTest::newRow("empty") << "/feeds/empty.xml" << 9 << "The feed is empty.";
    QTest::newRow("truncated") << "/feeds/truncated.xml" << 9 << "The feed is not valid XMLTV: line ";
    QTest::newRow("latin-1") << "/feeds/latin1.xml" << 9 << "The feed is not valid UTF-8: line 3";
    QTest::newRow("other channel") << "/feeds/other.xml" << 9
                                   << "The feed has no programmes for its channel \"sigla\".";
    QTest::newRow("all in the past") << "/feeds/past.xml" << 9 << "The feed has no programmes of its channel";
}

// Runs once per row on the same channel and server, so failures add up from row to row. Each row
// makes its address the primary source, fetches once, and checks the reply, the channel's health
// and the unchanged guide.
void TestServerFeeds::fetchFailures()
{
    QFETCH(QString, path);
    QFETCH(int, code);
    QFETCH(QString, error);

    const std::string whole = demoFeed("sigla");
    serve("/feeds/empty.xml", "");
    // Half of the document leaves elements open, so the XML cannot be well formed.
    serve("/feeds/truncated.xml", whole.substr(0, whole.size() / 2));
    serve("/feeds/latin1.xml", "<tv>\n<programme channel=\"sigla\" start=\"20261216120000\" stop=\"20261216130000\">\n"
                               "<title>Ma\xf1"
                               "ana</title></programme></tv>");
    serve("/feeds/other.xml", demoFeed("kusina"));
    // The programme belongs to the right channel and parses, so its date in 2000 is all that sets
    // it apart from a usable feed.
    serve("/feeds/past.xml", "<tv><programme channel=\"sigla\" start=\"20000101120000\" stop=\"20000101130000\">"
                             "<title>Old</title></programme></tv>");

    const auto before = health("sigla");
    primarySource("sigla", path.toStdString());
    epg::GetScheduleResponse scheduleBefore, scheduleAfter;
    GuideClient guide(m_server->epg(), m_owner);
    const int64_t now = tavrel::test::nowSeconds();
    // Read after the source was changed but before the fetch, so a difference later can come only
    // from the fetch.
    QVERIFY(guide.schedule("sigla", now, now + kDay, &scheduleBefore).ok());

    const auto status = fetchNow("sigla");
    QCOMPARE(int(status.error_code()), code);
    QVERIFY2(QString::fromStdString(status.error_message()).startsWith(error), status.error_message().c_str());
    const auto after = health("sigla");
    QVERIFY(QString::fromStdString(after.last_error()).startsWith(error));
    // Compared with the count read at the start of the row, since earlier rows have already raised
    // it.
    QCOMPARE(after.consecutive_failures(), before.consecutive_failures() + 1);
    QVERIFY(after.version() > before.version());
    QVERIFY(guide.schedule("sigla", now, now + kDay, &scheduleAfter).ok());
    // Compares the number of programmes in the coming day; their contents are not compared.
    QCOMPARE(scheduleAfter.events_size(), scheduleBefore.events_size());
}

void TestServerFeeds::fetchRefusals()
{
    epg::FetchNowRequest req;
    epg::FetchNowResponse resp;
    req.set_channel_id("amianan");
    auto status = m_channels->FetchNow(context(m_owner).get(), req, &resp);
    QCOMPARE(status.error_code(), grpc::StatusCode::FAILED_PRECONDITION);
    QCOMPARE(status.error_message(), std::string("This channel takes no feed."));
    req.set_channel_id("no-such-channel");
    QCOMPARE(m_channels->FetchNow(context(m_owner).get(), req, &resp).error_code(), grpc::StatusCode::NOT_FOUND);
    req.set_channel_id("kusina");
    // The owner has fetched this same channel successfully, so the viewer's role is what causes
    // the refusal.
    QCOMPARE(m_channels->FetchNow(context(m_viewer).get(), req, &resp).error_code(),
             grpc::StatusCode::PERMISSION_DENIED);
}

void TestServerFeeds::probe()
{
    // Two channels: one with a day of hourly programmes from now, one only named.
    const int64_t now = tavrel::test::nowSeconds() / kHour * kHour;
    Feed feed;
    feed.channels = {{"one", "Channel One"}, {"two", "Channel Two"}};
    for (int i = 0; i < 24; ++i) {
        epg::Event e;
        // Each programme starts where the one before ends, so the 24 of them cover one unbroken
        // day.
        e.mutable_start()->set_seconds(now + i * kHour);
        e.mutable_end()->set_seconds(now + (i + 1) * kHour);
        (*e.mutable_title())["en"] = "Hour " + std::to_string(i);
        feed.programmes.push_back({"one", e});
    }
    const std::string document = tavrel::server::writeXmltv(feed);
    serve("/feeds/probe.xml", document);

    epg::ProbeFeedRequest req;
    req.set_url(url("/feeds/probe.xml"));
    req.set_kind("xmltv");
    epg::ProbeFeedResponse resp;
    auto status = m_sources->ProbeFeed(context(m_viewer).get(), req, &resp);
    QVERIFY2(status.ok(), status.error_message().c_str());
    // The fixture sends this body unpacked, so the reported size is that of the document itself.
    QCOMPARE(resp.bytes(), int64_t(document.size()));
    QCOMPARE(resp.channels_size(), 2);
    QCOMPARE(resp.channels(0).feed_channel_id(), std::string("one"));
    QCOMPARE(resp.channels(0).name(), std::string("Channel One"));
    QCOMPARE(resp.channels(0).events(), 24);
    // The first programme began at the last whole hour, so part of it may be over. At 10:30 the
    // hours left are 23.5; exactly on the hour they are 24.
    QVERIFY(resp.channels(0).hours_covered48h() > 23.0 && resp.channels(0).hours_covered48h() <= 24.0);
    // A channel that is only named is still listed, with no programmes.
    QCOMPARE(resp.channels(1).events(), 0);

    struct Case {
        std::string url, kind;
        grpc::StatusCode code;
    };
    // The fourth and fifth rows fail on the address itself: one has the wrong scheme, the other
    // none. The "json" and "rss" rows use the address that worked above, so only the kind differs,
    // yet they give different codes.
    for (const Case& c : {Case{url("/feeds/nothing.xml"), "xmltv", grpc::StatusCode::NOT_FOUND},
                          Case{url("/status/503"), "xmltv", grpc::StatusCode::FAILED_PRECONDITION},
                          Case{url("/feeds/probe.xml"), "json", grpc::StatusCode::FAILED_PRECONDITION},
                          Case{"ftp://127.0.0.1/feed.xml", "xmltv", grpc::StatusCode::INVALID_ARGUMENT},
                          Case{"feeds.example", "xmltv", grpc::StatusCode::INVALID_ARGUMENT},
                          Case{url("/feeds/probe.xml"), "rss", grpc::StatusCode::INVALID_ARGUMENT}}) {
        req.set_url(c.url);
        req.set_kind(c.kind);
        status = m_sources->ProbeFeed(context(m_viewer).get(), req, &resp);
        QVERIFY2(status.error_code() == c.code, (c.url + ": " + status.error_message()).c_str());
        QVERIFY(!status.error_message().empty());
    }
}

void TestServerFeeds::gzipFeed()
{
    const std::string document = demoFeed("kusina");
    serve("/feeds/packed.xml", document);
    grpc::Status status;
    // Stored under /feeds/ but probed under /gzip/, so the server has to undo the content encoding
    // before it can parse anything.
    const auto probed = probeFeed(url("/gzip/packed.xml"), &status);
    QVERIFY2(status.ok(), status.error_message().c_str());
    QCOMPARE(probed.bytes(), int64_t(document.size()));  // the unpacked document
    QCOMPARE(probed.channels_size(), 1);
    QVERIFY(probed.channels(0).events() > 0);
}

void TestServerFeeds::httpsFeedFromPrivateCa()
{
    const std::string document = demoFeed("kusina");
    // Uses the PKI whose ca.crt was given to the server as --feed-ca, so the chain ends at a CA it
    // knows.
    HttpsFeed trusted(m_feedPki.path(), document);
    grpc::Status status;
    const auto probed = probeFeed(trusted.url(), &status);
    QVERIFY2(status.ok(), status.error_message().c_str());
    QCOMPARE(probed.bytes(), int64_t(document.size()));

    // A certificate from a CA nobody named is refused.
    QTemporaryDir otherPki;
    // This certificate carries the same host name and the server sends the same document, so the
    // issuing CA is the one difference from the case above.
    QVERIFY(makePki(otherPki.path()));
    HttpsFeed stranger(otherPki.path(), document);
    probeFeed(stranger.url(), &status);
    QCOMPARE(status.error_code(), grpc::StatusCode::FAILED_PRECONDITION);
    // A position of 0 means that the message starts with this text; whatever follows it is left
    // open.
    QVERIFY2(status.error_message().rfind("The feed's certificate is not trusted", 0) == 0,
             status.error_message().c_str());
}

void TestServerFeeds::sourceCalls()
{
    // Opened before the first change, and read up to the ready event, so that the changes made
    // below reach this stream.
    Watcher watcher(m_server->epg(), m_owner, {"source", "channel"});
    epg::ChangeEvent change;
    QVERIFY(watcher.next(&change));
    QCOMPARE(change.kind(), epg::CHANGE_EVENT_KIND_READY);

    // Added: proposed, not primary, whatever the request said.
    epg::AddSourceRequest add;
    // A reference into the request, so the edits to s further down alter the same request that the
    // refusal calls send again.
    auto& s = *add.mutable_source();
    s.set_channel_id("tinig");
    s.set_kind("json-api");
    s.set_url("https://guide.example/tinig.json");
    // Asks for more than a new source may have; the reply below must show it proposed and not
    // primary.
    s.set_state(epg::SOURCE_STATE_APPROVED);
    s.set_primary(true);
    s.set_notes("From the station.");
    epg::Source added;
    QVERIFY(m_sources->AddSource(context(m_owner).get(), add, &added).ok());
    QVERIFY(!added.id().empty());
    QCOMPARE(added.state(), epg::SOURCE_STATE_PROPOSED);
    QVERIFY(!added.primary());
    QCOMPARE(added.notes(), std::string("From the station."));
    QVERIFY(awaitChange(watcher, "source", added.id()));

    // Refusals: not http(s), unknown channel, a viewer.
    epg::Source refused;
    // Each refusal changes one thing and puts it back before the next, so that every call has a
    // single reason to fail.
    s.set_url("ftp://guide.example/tinig.json");
    QCOMPARE(m_sources->AddSource(context(m_owner).get(), add, &refused).error_code(),
             grpc::StatusCode::INVALID_ARGUMENT);
    s.set_url("https://guide.example/tinig.json");
    s.set_channel_id("no-such-channel");
    QCOMPARE(m_sources->AddSource(context(m_owner).get(), add, &refused).error_code(), grpc::StatusCode::NOT_FOUND);
    s.set_channel_id("tinig");
    QCOMPARE(m_sources->AddSource(context(m_viewer).get(), add, &refused).error_code(),
             grpc::StatusCode::PERMISSION_DENIED);

    // Approve: a stale version conflicts; the right one approves with the use asked for.
    epg::ApproveRequest approve;
    approve.set_source_id(added.id());
    approve.set_use(epg::SOURCE_USE_PRODUCTION);
    // Any version other than the stored one counts as stale, even a higher one, and the refused
    // call must leave the source as it was for the next call to succeed.
    approve.set_expected_version(added.version() + 1);
    epg::Source approved;
    QCOMPARE(m_sources->Approve(context(m_owner).get(), approve, &approved).error_code(), grpc::StatusCode::ABORTED);
    approve.set_expected_version(added.version());
    QVERIFY(m_sources->Approve(context(m_owner).get(), approve, &approved).ok());
    QCOMPARE(approved.state(), epg::SOURCE_STATE_APPROVED);
    QCOMPARE(approved.use(), epg::SOURCE_USE_PRODUCTION);
    QCOMPARE(approved.approved_by(), std::string("owner"));
    QVERIFY(approved.version() > added.version());
    // Approving keeps the id. The change for adding this source was consumed above, so this wait
    // needs a second one.
    QVERIFY(awaitChange(watcher, "source", approved.id()));

    // Primary: the channel follows, and stays with one primary source.
    epg::SetPrimaryRequest primary;
    primary.set_source_id(approved.id());
    primary.set_expected_version(approved.version());
    epg::Source made;
    QVERIFY(m_sources->SetPrimary(context(m_owner).get(), primary, &made).ok());
    QVERIFY(made.primary());
    // The channel's own record repeats the id and state of its primary source, so both must follow
    // when the primary changes.
    const auto tinig = health("tinig");
    QCOMPARE(tinig.primary_source_id(), made.id());
    QCOMPARE(tinig.source_state(), epg::SOURCE_STATE_APPROVED);
    QVERIFY(awaitChange(watcher, "channel", "tinig"));

    // A copy of the request, which still asks for approved and primary, so this source too must
    // come out without them until SetPrimary is called.
    epg::AddSourceRequest second = add;
    second.mutable_source()->set_url("http://guide.example/tinig.xml");
    second.mutable_source()->set_kind("xmltv");
    epg::Source other;
    QVERIFY(m_sources->AddSource(context(m_owner).get(), second, &other).ok());
    primary.set_source_id(other.id());
    primary.set_expected_version(other.version());
    // The first source is not told to step down; that must follow from this call, as the listing
    // below checks.
    QVERIFY(m_sources->SetPrimary(context(m_owner).get(), primary, &made).ok());
    epg::ListSourcesRequest list;
    list.set_channel_id("tinig");
    epg::ListSourcesResponse listed;
    QVERIFY(m_sources->ListSources(context(m_viewer).get(), list, &listed).ok());
    // Both come from this slot, so the check holds only while no other slot adds a source to this
    // channel.
    QCOMPARE(listed.sources_size(), 2);
    QCOMPARE(listed.sources(0).id(), added.id());  // in the order they were added
    QVERIFY(!listed.sources(0).primary() && listed.sources(1).primary());
    QCOMPARE(health("tinig").primary_source_id(), other.id());

    primary.set_source_id("src-none");
    QCOMPARE(m_sources->SetPrimary(context(m_owner).get(), primary, &made).error_code(), grpc::StatusCode::NOT_FOUND);
}

void TestServerFeeds::proposals()
{
    Watcher watcher(m_server->epg(), m_owner, {"proposal", "source"});
    epg::ChangeEvent change;
    QVERIFY(watcher.next(&change));

    epg::ListProposalsRequest list;
    list.set_channel_id("mindanao-net");
    epg::ListProposalsResponse listed;
    QVERIFY(m_sources->ListProposals(context(m_viewer).get(), list, &listed).ok());
    QCOMPARE(listed.proposals_size(), 1);
    // Copied, because listed is filled again by the later calls while the proposal's fields are
    // still needed.
    const epg::Proposal proposal = listed.proposals(0);
    QVERIFY(proposal.confidence() > 0 && !proposal.dismissed());

    // Accepted: a proposed source, and the proposal leaves every list.
    epg::DecideProposalRequest decide;
    decide.set_proposal_id(proposal.id());
    epg::Source source;
    // The refused call must leave the proposal open, since the owner accepts the same one next.
    QCOMPARE(m_sources->AcceptProposal(context(m_viewer).get(), decide, &source).error_code(),
             grpc::StatusCode::PERMISSION_DENIED);
    QVERIFY(m_sources->AcceptProposal(context(m_owner).get(), decide, &source).ok());
    QCOMPARE(source.state(), epg::SOURCE_STATE_PROPOSED);
    QCOMPARE(source.channel_id(), std::string("mindanao-net"));
    QCOMPARE(source.url(), proposal.source().url());
    // awaitChange() drops what it skips, so this order requires the proposal's change to come
    // before that of the new source.
    QVERIFY(awaitChange(watcher, "proposal", proposal.id()));
    QVERIFY(awaitChange(watcher, "source", source.id()));
    // Even with dismissed ones included the list is empty, which tells an accepted proposal from a
    // dismissed one.
    list.set_include_dismissed(true);
    QVERIFY(m_sources->ListProposals(context(m_viewer).get(), list, &listed).ok());
    QCOMPARE(listed.proposals_size(), 0);
    // Deciding twice is a failed precondition, whereas an unknown id, at the end of this slot, is
    // not found.
    QCOMPARE(m_sources->AcceptProposal(context(m_owner).get(), decide, &source).error_code(),
             grpc::StatusCode::FAILED_PRECONDITION);

    // Dismissed: listed only when asked for.
    list.set_channel_id("tinig");
    // The request is reused from above, so the flag has to be cleared before asking for open
    // proposals.
    list.set_include_dismissed(false);
    QVERIFY(m_sources->ListProposals(context(m_viewer).get(), list, &listed).ok());
    QCOMPARE(listed.proposals_size(), 1);
    decide.set_proposal_id(listed.proposals(0).id());
    epg::Proposal dismissed;
    QVERIFY(m_sources->DismissProposal(context(m_owner).get(), decide, &dismissed).ok());
    QVERIFY(dismissed.dismissed());
    QVERIFY(m_sources->ListProposals(context(m_viewer).get(), list, &listed).ok());
    // The flag is still off here, so the dismissed proposal disappears; the next call turns it on
    // and gets it back.
    QCOMPARE(listed.proposals_size(), 0);
    list.set_include_dismissed(true);
    QVERIFY(m_sources->ListProposals(context(m_viewer).get(), list, &listed).ok());
    QCOMPARE(listed.proposals_size(), 1);

    decide.set_proposal_id("prop-none");
    QCOMPARE(m_sources->DismissProposal(context(m_owner).get(), decide, &dismissed).error_code(),
             grpc::StatusCode::NOT_FOUND);
}

void TestServerFeeds::periodicFetchSharesItsDownload()
{
    // A server of its own, whose job fetches every few seconds.
    TestServer jobServer(true, {"--fetch-every", "2s", "--fetch-timeout", "10s"});
    QVERIFY(jobServer.start());
    const std::string owner = jobServer.login("owner");
    auto sources = epg::SourceService::NewStub(jobServer.epg());
    auto channels = epg::ChannelService::NewStub(jobServer.epg());
    GuideClient guide(jobServer.epg(), owner);
    // The revisions made from `source`.
    auto revisionsOf = [&](const epg::Source& source) {
        epg::ListRevisionsRequest req;
        req.set_channel_id(source.channel_id());
        epg::ListRevisionsResponse resp;
        guide.revisions(req, &resp);
        // Filtering by source leaves out revisions that the demo data may hold for the same
        // channel.
        std::set<int64_t> ids;
        for (const auto& r : resp.revisions())
            if (r.source_id() == source.id())
                ids.insert(r.id());
        return ids;
    };

    // A review channel whose feed is held back until the test lets it go.
    serve("/feeds/kusina-held.xml",
          demoFeed("kusina", [](auto& p) { (*later(p).mutable_title())["en"] = "Held Back"; }));
    // From here on the server's job may ask for the feed at any moment, so the body had to be
    // stored first.
    const auto source = addPrimarySource(*sources, owner, "kusina", url("/held/kusina-held.xml"));

    // The job asks for the feed on its own.
    {
        std::unique_lock lock(m_bodiesMutex);
        // Waits until the handler has counted a request. It then stays blocked there, so the job's
        // download is certain to be under way when the next step starts.
        QVERIFY(m_heldChanged.wait_for(lock, std::chrono::seconds(30), [this] { return m_heldRequests > 0; }));
    }
    // Fetch now while the job's download is still under way: it waits for that download
    // rather than make a second one.
    auto fetched = std::async(std::launch::async, [&] {
        epg::FetchNowRequest req;
        req.set_channel_id("kusina");
        epg::FetchNowResponse resp;
        grpc::ClientContext ctx;
        tavrel::test::authorize(ctx, owner);
        const auto status = channels->FetchNow(&ctx, req, &resp);
        return std::make_pair(status, resp.revision());
    });
    {
        std::unique_lock lock(m_bodiesMutex);
        // Gives a second download one second to show up before the feed is released. Running out
        // of time is the expected outcome, so the result is ignored here and the count is checked
        // at the end.
        m_heldChanged.wait_for(lock, std::chrono::seconds(1), [this] { return m_heldRequests > 1; });
        m_heldReleased = true;
    }
    m_heldChanged.notify_all();
    // Blocks until the FetchNow call has returned, so the counts below are read after the shared
    // download ended.
    const auto [status, revision] = fetched.get();
    QVERIFY2(status.ok(), status.error_message().c_str());
    QCOMPARE(revision.status(), epg::REVISION_STATUS_PENDING);
    {
        std::lock_guard lock(m_bodiesMutex);
        // One request served both the job and the call; a download of its own would have raised
        // this to 2.
        QCOMPARE(m_heldRequests, 1);
    }
    // The job and the call also share the result: one revision from this source, the same one that
    // FetchNow returned.
    QCOMPARE(revisionsOf(source), std::set<int64_t>{revision.id()});
}

QTEST_GUILESS_MAIN(TestServerFeeds)
#include "test_server_feeds.moc"
