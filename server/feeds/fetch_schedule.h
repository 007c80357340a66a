#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace tavrel::server {

class FetchDesk;
class Storage;

// The periodic fetch job: every so many minutes, fetches each channel that takes a feed
// and has a primary source, a few channels at a time, on threads of its own.
class FetchSchedule {
public:
    // `every` 0 turns the job off. The first round starts after `firstDelay`.
    FetchSchedule(Storage& storage, FetchDesk& desk, std::chrono::seconds every, int parallel,
                  std::chrono::seconds firstDelay);
    ~FetchSchedule();  // stops

    void start();
    // Lets fetches under way finish (the fetcher's own stop ends their downloads) and
    // joins the job's threads.
    void stop();

    // The channels one round fetches.
    static std::vector<std::string> dueChannels(Storage& storage);

private:
    void run();
    void round();
    bool sleepFor(std::chrono::steady_clock::duration d);  // false when stopping

    Storage& m_storage;
    FetchDesk& m_desk;
    std::chrono::seconds m_every;
    int m_parallel;
    std::chrono::seconds m_firstDelay;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_stopping = false;
    std::thread m_thread;
};

}  // namespace tavrel::server
