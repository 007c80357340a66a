#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace tavrel::server {

// A fixed set of worker threads for the server's blocking work (database, password
// hashing), so gRPC's own threads never wait on it.
class ThreadPool {
public:
    // At most `maxQueued` tasks wait for a thread; 0 sets no limit.
    explicit ThreadPool(int threads, size_t maxQueued = 0);
    ~ThreadPool();  // runs what is queued, then joins
    // False when the queue is full: the task was not taken.
    bool post(std::function<void()> task);

private:
    void run();

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::function<void()>> m_tasks;
    size_t m_maxQueued;
    bool m_stopping = false;
    std::vector<std::thread> m_threads;
};

}  // namespace tavrel::server
