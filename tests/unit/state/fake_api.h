/*
 * Lets client code run without a server. Each operation packs its name and arguments into call(),
 * which appends a FakeCall to the list, offers it to the responder and returns a coroutine that
 * sleeps in wait() until that record is answered. Answering stores a value or an error and resumes
 * the coroutine on the spot, so its continuation runs inside the test's own resolve or fail. The
 * records, the trace and the alive flag are shared pointers, because a pending coroutine or a test
 * may outlast the facade.
 */
#pragma once

// A SessionApi whose answers the test gives, one call at a time and in any order. Every
// call is recorded with its arguments and waits until the test resolves or fails it, or
// until a responder answers it on the spot.

#include <any>
#include <coroutine>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <QCoreApplication>
#include <QPointer>
#include <QString>
#include <QVariantList>

#include "api/session_api.h"
#include "api/watch_stream.h"

// The meeting point of one operation: the test fills in the answer and the coroutine in
// FakeApi::wait() reads it. A record takes one answer and has room for one waiter.
struct FakeCall {
    QString name;
    QVariantList args;
    std::any request;  // the message argument, where the operation takes one
    // Null while nobody is suspended on the call. It stays null when the responder answers first,
    // since the coroutine then never suspends.
    std::coroutine_handle<> waiter;
    // Must hold exactly the type the operation returns, as any_cast does not convert:
    // importTemplate needs a QString, and resolving it with a string literal would throw
    // std::bad_any_cast in the caller.
    std::any value;
    // Takes precedence: wait() looks at it before it touches the value.
    std::exception_ptr error;
    bool done = false;

    template <typename T>
    void resolve(T v)
    {
        value = std::move(v);
        finish();
    }
    // For operations that return nothing, where wait() does not read the value.
    void resolve() { finish(); }
    // The type is fixed to ApiError because wait() catches that type to recognise an expired
    // session.
    void fail(const ApiError& e)
    {
        error = std::make_exception_ptr(e);
        finish();
    }
    void fail(StatusCode code, const QString& message) { fail(ApiError(code, message)); }

private:
    void finish()
    {
        // Answering twice would find no waiter and be lost without a sound, so debug builds stop
        // here.
        Q_ASSERT(!done);
        // Set before resuming, since the resumed code may call next() or waiting() and must not
        // find this call still open.
        done = true;
        // The handle is cleared before it is resumed, so the record keeps no handle to a coroutine
        // that may finish and be destroyed during the resume.
        if (auto h = std::exchange(waiter, nullptr))
            h.resume();
    }
};

class FakeWatchStream : public WatchStream {
public:
    using WatchStream::WatchStream;
    // Just notes the request and emits nothing; what follows a cancel is up to the test.
    void cancel() override { cancelled = true; }
    bool cancelled = false;
};

class FakeApi : public SessionApi {
public:
    explicit FakeApi(std::function<void()> onExpired = {})
        : onExpired(std::move(onExpired))
    {
    }
    // Coroutines still waiting hold their own reference to this flag and check it before they use
    // their plain pointer to the facade.
    ~FakeApi() override { *m_alive = false; }

    // Answers a call as it starts (resolve or fail it); calls it leaves alone wait.
    std::function<void(FakeCall&)> responder;
    // Runs inside wait() before the error reaches the caller. It may be empty, and expired
    // sessions are counted in the trace either way.
    std::function<void()> onExpired;
    // Answered calls stay in the list, so tests can check the history as well as what is pending.
    std::vector<std::shared_ptr<FakeCall>> calls;
    // The caller of watch() owns the stream. QPointer turns null when it is destroyed, so an entry
    // shows that the stream is gone instead of dangling.
    std::vector<QPointer<FakeWatchStream>> streams;
    // What a test may still read once the facade is gone (the session controller frees
    // the facade of a refused or ended session).
    struct Trace {
        bool closed = false;
        int expiredReports = 0;
    };
    // A test copies this pointer while the facade exists and reads the copy afterwards.
    std::shared_ptr<Trace> trace = std::make_shared<Trace>();

    // The calls with that name, in the order they started.
    std::vector<std::shared_ptr<FakeCall>> named(const QString& name) const
    {
        std::vector<std::shared_ptr<FakeCall>> out;
        for (const auto& c : calls)
            if (c->name == name)
                out.push_back(c);
        return out;
    }
    // Includes calls already answered; next() and waiting() look at open ones.
    int count(const QString& name) const { return int(named(name).size()); }
    // The first call of that name still waiting for its answer.
    std::shared_ptr<FakeCall> next(const QString& name) const
    {
        // The oldest open call comes first, so repeated next() and resolve() answer calls in the
        // order they started. Null means none is open, so check before using it.
        for (const auto& c : calls)
            if (c->name == name && !c->done)
                return c;
        return nullptr;
    }
    int waiting() const
    {
        int n = 0;
        for (const auto& c : calls)
            n += c->done ? 0 : 1;
        return n;
    }
    // Null both when no stream was opened and when the newest one has been destroyed; it does not
    // fall back to an older stream.
    FakeWatchStream* lastStream() const { return streams.empty() ? nullptr : streams.back().data(); }

    // SessionApi
    void setToken(std::optional<QString> token) override { m_token = std::move(token); }
    std::optional<QString> token() const override { return m_token; }
    QCoro::Task<console::LoginResponse> login(QString u, QString p, QString t) override
    {
        return call<console::LoginResponse>("login", {u, p, t});
    }
    QCoro::Task<> logout() override { return call<void>("logout", {}); }
    QCoro::Task<console::User> whoAmI() override { return call<console::User>("whoAmI", {}); }
    QCoro::Task<> changePassword(QString o, QString n) override { return call<void>("changePassword", {o, n}); }
    std::unique_ptr<WatchStream> watch() override
    {
        auto stream = std::make_unique<FakeWatchStream>();
        // The pointer is noted before ownership moves to the caller.
        streams.emplace_back(stream.get());
        return stream;
    }
    // Like shutting down the channels: every call still out fails, from the event loop.
    void close() override
    {
        trace->closed = true;
        for (const auto& c : calls) {
            if (!c->done) {
                // Queued on the application object, so nothing fails until the event loop runs,
                // and code calling close() is not re-entered from within it.
                QMetaObject::invokeMethod(
                    QCoreApplication::instance(),
                    [c] {
                        // Checked again because the test may have answered the call between
                        // close() and this turn of the loop. The lambda holds the record and not
                        // the facade, which may be gone by then.
                        if (!c->done)
                            c->fail(StatusCode::cancelled, QStringLiteral("Cancelled"));
                    },
                    Qt::QueuedConnection);
            }
        }
    }

    // EpgApi
    QCoro::Task<QList<epg::ChannelHealth>> listChannels() override
    {
        return call<QList<epg::ChannelHealth>>("listChannels", {});
    }
    QCoro::Task<epg::ChannelHealth> setMode(QString id, epg::ChannelMode mode, qint64 v) override
    {
        // Enums are recorded as int throughout, so a test compares the argument with int(mode).
        return call<epg::ChannelHealth>("setMode", {id, int(mode), v});
    }
    QCoro::Task<epg::Revision> fetchNow(QString id) override { return call<epg::Revision>("fetchNow", {id}); }
    QCoro::Task<epg::GetScheduleResponse> getSchedule(QString id, QDateTime from, QDateTime to) override
    {
        return call<epg::GetScheduleResponse>("getSchedule", {id, from, to});
    }
    QCoro::Task<epg::Event> createEvent(epg::Event e, bool locked) override
    {
        // The arguments carry the id for quick checks; the whole message is in the request, to be
        // read with std::any_cast<epg::Event>.
        return call<epg::Event>("createEvent", {QString::fromStdString(e.id()), locked}, e);
    }
    QCoro::Task<epg::Event> updateEvent(epg::Event e, qint64 v, bool ack) override
    {
        return call<epg::Event>("updateEvent", {QString::fromStdString(e.id()), v, ack}, e);
    }
    QCoro::Task<> deleteEvent(QString id, qint64 v) override { return call<void>("deleteEvent", {id, v}); }
    QCoro::Task<epg::Event> setLock(QString id, bool locked, qint64 v) override
    {
        return call<epg::Event>("setLock", {id, locked, v});
    }
    QCoro::Task<QList<epg::Revision>> listRevisions(QString c, epg::RevisionStatus s, int limit) override
    {
        return call<QList<epg::Revision>>("listRevisions", {c, int(s), limit});
    }
    QCoro::Task<epg::RevisionDiff> getDiff(qint64 id) override { return call<epg::RevisionDiff>("getDiff", {id}); }
    QCoro::Task<epg::Revision> accept(qint64 id, qint64 v, QString reason) override
    {
        return call<epg::Revision>("accept", {id, v, reason});
    }
    QCoro::Task<epg::Revision> reject(qint64 id, qint64 v, QString reason) override
    {
        return call<epg::Revision>("reject", {id, v, reason});
    }
    QCoro::Task<QString> importTemplate() override { return call<QString>("importTemplate", {}); }
    QCoro::Task<epg::ImportPreview> importPreview(QString name, QByteArray content) override
    {
        return call<epg::ImportPreview>("importPreview", {name, content});
    }
    QCoro::Task<epg::ImportBatch> importCommit(QString name, QByteArray content, QString sha) override
    {
        return call<epg::ImportBatch>("importCommit", {name, content, sha});
    }
    QCoro::Task<epg::ImportBatch> importRevert(QString id, qint64 v) override
    {
        return call<epg::ImportBatch>("importRevert", {id, v});
    }
    QCoro::Task<QList<epg::ImportBatch>> listBatches(int limit) override
    {
        return call<QList<epg::ImportBatch>>("listBatches", {limit});
    }
    QCoro::Task<QList<epg::Pattern>> listPatterns(QString c) override
    {
        return call<QList<epg::Pattern>>("listPatterns", {c});
    }
    QCoro::Task<epg::Pattern> createPattern(epg::Pattern p) override
    {
        // The arguments are empty here, so a test has to look at the request to see what was sent.
        return call<epg::Pattern>("createPattern", {}, p);
    }
    QCoro::Task<epg::Pattern> updatePattern(epg::Pattern p, qint64 v) override
    {
        return call<epg::Pattern>("updatePattern", {v}, p);
    }
    QCoro::Task<> deletePattern(QString id, qint64 v) override { return call<void>("deletePattern", {id, v}); }
    QCoro::Task<QList<epg::Source>> listSources(QString c) override
    {
        return call<QList<epg::Source>>("listSources", {c});
    }
    QCoro::Task<epg::Source> addSource(epg::Source s) override { return call<epg::Source>("addSource", {}, s); }
    QCoro::Task<epg::Source> setPrimary(QString id, qint64 v) override
    {
        return call<epg::Source>("setPrimary", {id, v});
    }
    QCoro::Task<epg::Source> approve(QString id, epg::SourceUse use, qint64 v) override
    {
        return call<epg::Source>("approve", {id, int(use), v});
    }
    QCoro::Task<epg::ProbeFeedResponse> probeFeed(QString url, QString kind) override
    {
        return call<epg::ProbeFeedResponse>("probeFeed", {url, kind});
    }
    QCoro::Task<QList<epg::Proposal>> listProposals(QString c, bool dismissed) override
    {
        return call<QList<epg::Proposal>>("listProposals", {c, dismissed});
    }
    QCoro::Task<epg::Source> acceptProposal(QString id) override { return call<epg::Source>("acceptProposal", {id}); }
    QCoro::Task<epg::Proposal> dismissProposal(QString id) override
    {
        return call<epg::Proposal>("dismissProposal", {id});
    }
    QCoro::Task<epg::ListAuditResponse> listAudit(epg::ListAuditRequest r) override
    {
        // The page token is recorded as an argument as well, so a paging test can tell successive
        // calls apart without unpacking the request.
        return call<epg::ListAuditResponse>("listAudit", {QString::fromStdString(r.page_token())}, r);
    }
    QCoro::Task<QList<epg::CatalogFeed>> listCatalog() override
    {
        return call<QList<epg::CatalogFeed>>("listCatalog", {});
    }
    QCoro::Task<epg::CatalogFeed> addCatalogFeed(QString url, QString site, QString variant, int rank) override
    {
        return call<epg::CatalogFeed>("addCatalogFeed", {url, site, variant, rank});
    }
    QCoro::Task<> removeCatalogFeed(QString id, qint64 v) override { return call<void>("removeCatalogFeed", {id, v}); }
    QCoro::Task<epg::ScoutRun> startScout(QStringList ids, bool agent, double hours) override
    {
        return call<epg::ScoutRun>("startScout", {ids, agent, hours});
    }
    QCoro::Task<epg::ScoutRun> getScoutRun(QString id) override { return call<epg::ScoutRun>("getScoutRun", {id}); }
    QCoro::Task<QList<epg::ScoutRun>> listScoutRuns(int limit) override
    {
        return call<QList<epg::ScoutRun>>("listScoutRuns", {limit});
    }
    QCoro::Task<epg::ScoutRun> cancelScout(QString id) override { return call<epg::ScoutRun>("cancelScout", {id}); }

private:
    // Holds a plain pointer and is awaited as a named object: g++ 12 may destroy a
    // brace-initialised temporary awaiter twice.
    struct Wait {
        // Stays valid because the coroutine's own shared pointer, a parameter kept in its frame,
        // holds the record for as long as it waits.
        FakeCall* call;
        // True when the responder has already answered. Suspending then would hang for good, since
        // finish() has run and would not resume this waiter.
        bool await_ready() const noexcept { return call->done; }
        void await_suspend(std::coroutine_handle<> h) noexcept { call->waiter = h; }
        void await_resume() const noexcept {}
    };

    // Records the call and answers it through `responder` when that is set. Not a
    // coroutine itself: only a shared pointer crosses into the coroutine frame.
    template <typename T>
    QCoro::Task<T> call(const char* name, QVariantList args, std::any request = {})
    {
        auto c = std::make_shared<FakeCall>();
        c->name = QString::fromLatin1(name);
        c->args = std::move(args);
        c->request = std::move(request);
        // Listed before the responder runs, so a responder that looks at the calls finds the
        // current one among them.
        calls.push_back(c);
        // Read before the responder, which may change the token. What counts is whether the call
        // started with one, even if it is cleared while the call waits.
        const bool hadToken = m_token.has_value();
        if (responder)
            responder(*c);
        // The facade travels as a plain pointer that does not keep it alive; the shared flag
        // beside it says whether it may still be used.
        return wait<T>(c, hadToken, this, m_alive);
    }

    // Like the real facade: a status 16 on a call that is not a login, while a token was
    // set, reports the session as expired before the call fails.
    template <typename T>
    static QCoro::Task<T> wait(std::shared_ptr<FakeCall> c, bool hadToken, FakeApi* api, std::shared_ptr<bool> alive)
    {
        Wait wait{c.get()};
        co_await wait;
        if (c->error) {
            // The flag is tested first, as nothing may be read through the pointer once the facade
            // is destroyed. A refused login means wrong credentials rather than an ended session,
            // so it is left out.
            if (*alive && hadToken && c->name != QLatin1String("login")) {
                try {
                    // An exception_ptr cannot be inspected directly; throwing it here is the way
                    // to see its type and status.
                    std::rethrow_exception(c->error);
                } catch (const ApiError& e) {
                    if (e.is(StatusCode::unauthenticated)) {
                        // Counted before the callback, because the callback may free the facade.
                        // Nothing below uses the pointer again.
                        ++api->trace->expiredReports;
                        if (api->onExpired)
                            api->onExpired();
                    }
                } catch (...) {
                }
            }
            // The caller receives the original error whether or not it was reported as an expired
            // session.
            std::rethrow_exception(c->error);
        }
        // Operations returning nothing have no value to unpack. For the others the value is moved
        // out, so the record no longer holds the answer afterwards.
        if constexpr (!std::is_void_v<T>)
            co_return std::any_cast<T>(std::move(c->value));
    }

    std::optional<QString> m_token;
    // One flag per facade, shared with every coroutine it starts.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

// A responder that answers every list call at once with an empty list (the audit with one
// entry, so that its paging has something to hold); other calls wait.
inline void answerListsEmpty(FakeCall& c)
{
    // The names must match the strings the operations pass to call(), and each result must have
    // that operation's exact type. A name without a branch, listCatalog among them, stays open for
    // the test to answer.
    if (c.name == "listChannels")
        c.resolve(QList<epg::ChannelHealth>{});
    else if (c.name == "listRevisions")
        c.resolve(QList<epg::Revision>{});
    else if (c.name == "getSchedule")
        c.resolve(epg::GetScheduleResponse());
    else if (c.name == "listSources")
        c.resolve(QList<epg::Source>{});
    else if (c.name == "listProposals")
        c.resolve(QList<epg::Proposal>{});
    else if (c.name == "listPatterns")
        c.resolve(QList<epg::Pattern>{});
    else if (c.name == "listBatches")
        c.resolve(QList<epg::ImportBatch>{});
    else if (c.name == "listScoutRuns")
        c.resolve(QList<epg::ScoutRun>{});
    else if (c.name == "listAudit") {
        epg::ListAuditResponse r;
        r.add_entries()->set_id(1);
        c.resolve(r);
    }
}
