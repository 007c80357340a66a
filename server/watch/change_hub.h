#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "guide/change.h"
#include "watch/subscriber.h"

namespace tavrel::server {

class SessionBook;

// Fans committed changes out to every open change stream, sends heartbeats and ends the
// streams whose session has ended.
class ChangeHub : public ChangeSink {
public:
    ChangeHub(SessionBook& sessions, int heartbeatSeconds = 15, size_t queueLimit = 1000, size_t streamsPerToken = 8);
    ~ChangeHub() override;

    void start();
    // Ends every stream (the server is going away) and stops the timer thread.
    void stop();

    // The next stream's open order.
    uint64_t nextOpenOrder() { return ++m_opened; }
    // Adds `subscriber`. A session holds at most `streamsPerToken` streams: when it opens
    // one more, its oldest (the first opened) leaves the hub and is returned for the caller
    // to end.
    [[nodiscard]] std::shared_ptr<Subscriber> add(std::shared_ptr<Subscriber> subscriber);
    void remove(const Subscriber* subscriber);
    size_t size();
    size_t queueLimit() const { return m_queueLimit; }

    void publish(const std::vector<Change>& changes) override;

private:
    std::vector<std::shared_ptr<Subscriber>> snapshot();
    void run();
    void sweepSessions();

    SessionBook& m_sessions;
    int m_heartbeatSeconds;
    size_t m_queueLimit;
    size_t m_streamsPerToken;
    std::atomic<uint64_t> m_opened{0};
    std::mutex m_mutex;
    std::vector<std::shared_ptr<Subscriber>> m_subscribers;
    std::mutex m_timerMutex;
    std::condition_variable m_timerWake;
    bool m_stopping = false;
    std::thread m_thread;
};

}  // namespace tavrel::server
