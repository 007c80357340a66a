#pragma once

#include "auth/session_book.h"
#include "auth/sign_in.h"
#include "guide/audit_pages.h"
#include "guide/channel_book.h"
#include "guide/revision_desk.h"
#include "guide/schedule_book.h"
#include "guide/source_desk.h"
#include "feeds/fetch_desk.h"
#include "rpc/thread_pool.h"
#include "rpc/update_policy.h"

namespace tavrel::server {

class ChangeHub;
class ImportDesk;
class PatternDesk;
class ScoutDesk;

// What every service handler needs, shared by all listeners.
struct RpcEnv {
    ThreadPool& pool;
    ThreadPool& signInPool;  // sign-in and password changes: password hashing
    SessionBook& sessions;
    SignIn& signIn;
    UpdatePolicy policy;
    ChannelBook& channels;
    ScheduleBook& schedule;
    RevisionDesk& revisions;
    AuditPages& audit;
    ChangeHub& hub;
    SourceDesk& sources;
    FetchDesk& fetches;
    ThreadPool& fetchPool;  // downloads, so a slow feed never holds up other calls
    ImportDesk& imports;
    PatternDesk& patterns;
    ScoutDesk& scout;
};

}  // namespace tavrel::server
