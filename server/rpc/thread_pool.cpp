/*
 * Workers take tasks from one queue in the order they were posted, with the queue and the stop
 * flag guarded by a single mutex.
 */
#include "rpc/thread_pool.h"

namespace tavrel::server {

ThreadPool::ThreadPool(int threads, size_t maxQueued)
    : m_maxQueued(maxQueued)
{
    for (int i = 0; i < threads; ++i)
        m_threads.emplace_back([this] { run(); });
}

ThreadPool::~ThreadPool()
{
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_all();
    for (auto& t : m_threads)
        t.join();
}

bool ThreadPool::post(std::function<void()> task)
{
    {
        std::lock_guard lock(m_mutex);
        if (m_maxQueued && m_tasks.size() >= m_maxQueued)
            return false;
        m_tasks.push_back(std::move(task));
    }
    m_wake.notify_one();
    return true;
}

void ThreadPool::run()
{
    for (;;) {
        std::function<void()> task;
        {
            std::unique_lock lock(m_mutex);
            m_wake.wait(lock, [&] { return m_stopping || !m_tasks.empty(); });
            // Reached with no tasks only when stopping, so the queue is drained before a worker
            // leaves.
            if (m_tasks.empty())
                return;
            task = std::move(m_tasks.front());
            m_tasks.pop_front();
        }
        // Runs unlocked, so other workers and post() can go on meanwhile.
        task();
    }
}

}  // namespace tavrel::server
