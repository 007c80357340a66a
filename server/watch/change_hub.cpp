/*
 * Delivers changes to the registered streams and runs a timer thread that ends streams with
 * invalid sessions and sends heartbeats. Publishers and the timer both work on a snapshot of the
 * subscriber list, so the list's lock is never held while a stream is delivered to or ended. A
 * second mutex guards only the stop flag that the timer waits on.
 */
#include "watch/change_hub.h"

#include <algorithm>
#include <map>
#include <set>

#include "auth/session_book.h"
#include "clock.h"
#include "guide/timestamps.h"
#include "log.h"

namespace epg = veltrum::epg::v1;

namespace tavrel::server {

ChangeHub::ChangeHub(SessionBook& sessions, int heartbeatSeconds, size_t queueLimit, size_t streamsPerToken)
    : m_sessions(sessions)
    , m_heartbeatSeconds(heartbeatSeconds)
    , m_queueLimit(queueLimit)
    , m_streamsPerToken(streamsPerToken)
{
}

ChangeHub::~ChangeHub()
{
    stop();
}

void ChangeHub::start()
{
    m_thread = std::thread([this] { run(); });
}

void ChangeHub::stop()
{
    {
        std::lock_guard lock(m_timerMutex);
        // Set under the mutex run() waits with, so the wake-up cannot fall between its check and
        // its wait. A second call returns here.
        if (m_stopping)
            return;
        m_stopping = true;
    }
    m_timerWake.notify_all();
    // Joined before the streams end, so no sweep or heartbeat runs alongside; the timer mutex is
    // already released, since run() needs it to wake.
    if (m_thread.joinable())
        m_thread.join();
    for (auto& s : snapshot())
        s->end(14, "The server is shutting down.");
}

std::shared_ptr<Subscriber> ChangeHub::add(std::shared_ptr<Subscriber> subscriber)
{
    std::lock_guard lock(m_mutex);
    std::shared_ptr<Subscriber> oldest;
    const auto sameSession = [&](const auto& s) { return s->tokenHash() == subscriber->tokenHash(); };
    // With a limit of 8, the ninth stream of a session displaces one and the count stays at 8.
    if (size_t(std::count_if(m_subscribers.begin(), m_subscribers.end(), sameSession)) >= m_streamsPerToken) {
        // Streams join once their session is checked, which need not be the order they
        // were opened in.
        auto it = m_subscribers.end();
        for (auto s = m_subscribers.begin(); s != m_subscribers.end(); ++s)
            if (sameSession(*s) && (it == m_subscribers.end() || (*s)->openOrder() < (*it)->openOrder()))
                it = s;
        // Moved out before the erase, so the stream stays alive for the caller to end once the
        // lock is gone.
        oldest = std::move(*it);
        m_subscribers.erase(it);
    }
    m_subscribers.push_back(std::move(subscriber));
    return oldest;
}

void ChangeHub::remove(const Subscriber* subscriber)
{
    std::lock_guard lock(m_mutex);
    // Matches by address; a stream that add() has already displaced is simply not found.
    std::erase_if(m_subscribers, [&](const auto& s) { return s.get() == subscriber; });
}

size_t ChangeHub::size()
{
    std::lock_guard lock(m_mutex);
    return m_subscribers.size();
}

std::vector<std::shared_ptr<Subscriber>> ChangeHub::snapshot()
{
    // The copied shared_ptrs keep each subscriber alive even if remove() runs meanwhile.
    std::lock_guard lock(m_mutex);
    return m_subscribers;
}

void ChangeHub::publish(const std::vector<Change>& changes)
{
    // Delivery happens outside the hub's lock: a stream that ends while we deliver takes
    // itself out without waiting for us.
    const auto subscribers = snapshot();
    if (subscribers.empty())
        return;
    // Built once and shared by the receiving streams.
    auto batch = std::make_shared<ChangeBatch>();
    batch->reserve(changes.size());
    std::set<std::string> types;
    for (const Change& c : changes) {
        epg::ChangeEvent e;
        e.set_kind(c.kind);
        e.set_object_type(c.objectType);
        e.set_object_id(c.objectId);
        e.set_version(c.version);
        e.set_user(c.user);
        setTime(e.mutable_time(), c.time);
        batch->push_back(std::move(e));
        types.insert(c.objectType);
    }
    // One wanted type is enough to be handed the whole batch, other types included.
    for (const auto& s : subscribers)
        if (std::any_of(types.begin(), types.end(), [&](const std::string& t) { return s->wants(t); }))
            s->deliver(batch);
}

void ChangeHub::sweepSessions()
{
    const auto subscribers = snapshot();
    // Caches the answer per token hash, so a session with several streams is checked once per
    // sweep.
    std::map<std::string, std::optional<std::string>> verdicts;
    const int64_t now = nowSeconds();
    for (const auto& s : subscribers) {
        auto it = verdicts.find(s->tokenHash());
        if (it == verdicts.end()) {
            std::optional<std::string> why;
            // A failed check leaves `why` empty, which counts as valid: the streams stay open and
            // the next sweep asks again.
            try {
                why = m_sessions.whyInvalid(s->tokenHash(), now);
            } catch (const std::exception& e) {
                logLine(std::string("cannot check a watcher's session: ") + e.what());
            }
            it = verdicts.emplace(s->tokenHash(), why).first;
        }
        if (it->second)
            s->end(16, *it->second);
    }
}

void ChangeHub::run()
{
    auto nextBeat = std::chrono::steady_clock::now() + std::chrono::seconds(m_heartbeatSeconds);
    for (;;) {
        {
            std::unique_lock lock(m_timerMutex);
            if (m_timerWake.wait_for(lock, std::chrono::seconds(1), [&] { return m_stopping; }))
                return;
        }
        sweepSessions();
        if (std::chrono::steady_clock::now() >= nextBeat) {
            // Counted from the due time, not from now, so delays don't add up: a beat due at 15 s
            // but sent at 15.8 s is still followed by one due at 30 s.
            nextBeat += std::chrono::seconds(m_heartbeatSeconds);
            auto beat = std::make_shared<ChangeBatch>(1);
            beat->front().set_kind(epg::CHANGE_EVENT_KIND_HEARTBEAT);
            setTime(beat->front().mutable_time(), nowSeconds());
            for (const auto& s : snapshot())
                s->deliver(beat);
        }
    }
}

}  // namespace tavrel::server
