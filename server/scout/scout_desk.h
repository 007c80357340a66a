#pragma once

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "auth/caller.h"
#include "scout/feed_scan.h"
#include "veltrum/epg/v1/scout.pb.h"
#include "veltrum/epg/v1/watch.pb.h"

namespace tavrel::server {

class ChangeSink;
class Storage;

// The scout: its catalogue of public feeds, and runs that scan the enabled feeds once and
// propose sources for channels whose names match. A run works on a thread of its own,
// one at a time; it reports progress as it goes and stops writing the moment it is
// cancelled. A run that a stop or crash of the server interrupted reads as failed, with
// what it found until then.
class ScoutDesk {
public:
    ScoutDesk(Storage& storage, ChangeSink& sink, ScanFeed scan, StoreProposal propose);
    ~ScoutDesk();  // stops

    std::vector<veltrum::epg::v1::CatalogFeed> catalog();
    veltrum::epg::v1::CatalogFeed addCatalogFeed(const Caller& caller, veltrum::epg::v1::CatalogFeed feed, int64_t now);
    void removeCatalogFeed(const Caller& caller, const std::string& id, int64_t expectedVersion, int64_t now);

    // No channel ids: every channel without an approved source. Refused with 9 while
    // another run is running.
    veltrum::epg::v1::ScoutRun start(const Caller& caller, const std::vector<std::string>& channelIds, bool useAgent,
                                     double minHours, int64_t now);
    veltrum::epg::v1::ScoutRun get(const std::string& id);
    std::vector<veltrum::epg::v1::ScoutRun> list(int limit);
    veltrum::epg::v1::ScoutRun cancel(const Caller& caller, const std::string& id, int64_t now);

    // Marks runs left RUNNING by an earlier process as failed (call once at start).
    void recoverInterrupted(int64_t now);
    // Cancels a run under way and waits for its thread.
    void stop();

private:
    struct Job;
    void work(std::shared_ptr<Job> job);
    // Stores `run` unless its job was cancelled; false when it was.
    bool progress(const Job& job, const veltrum::epg::v1::ScoutRun& run,
                  veltrum::epg::v1::ChangeEventKind kind = veltrum::epg::v1::CHANGE_EVENT_KIND_UPDATED);
    void joinFinished();

    Storage& m_storage;
    ChangeSink& m_sink;
    ScanFeed m_scan;
    StoreProposal m_propose;
    // Held while a job stores its progress and while a run is cancelled, so nothing a job
    // writes lands after its cancellation.
    std::mutex m_mutex;
    std::map<std::string, std::shared_ptr<Job>> m_jobs;  // by run id
    std::vector<std::thread> m_threads;
};

}  // namespace tavrel::server
