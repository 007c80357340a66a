#pragma once

#include <condition_variable>
#include <mutex>
#include <thread>

namespace tavrel::server {

class PatternDesk;

// Keeps the weekly programmes ahead of time: refreshes every pattern when the server
// starts and after each Manila midnight, on a thread of its own.
class PatternRefresher {
public:
    explicit PatternRefresher(PatternDesk& desk)
        : m_desk(desk)
    {
    }
    ~PatternRefresher() { stop(); }

    void start();
    void stop();

private:
    void run();

    PatternDesk& m_desk;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_stopping = false;
    std::thread m_thread;
};

}  // namespace tavrel::server
