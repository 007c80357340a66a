#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "veltrum/epg/v1/audit.pb.h"
#include "veltrum/epg/v1/revisions.pb.h"
#include "veltrum/epg/v1/schedule.pb.h"
#include "veltrum/epg/v1/sources.pb.h"

// Plain rows that the storage layer reads and writes. Times are Unix seconds.
namespace tavrel::server {

// A local account of the console endpoint.
struct AccountRecord {
    std::string username;
    std::string passwordHash;  // Argon2id string from libsodium
    std::vector<int> roles;  // veltrum.console.v1.Role values
    std::string totpSecret;  // base32; empty when no second factor
    bool disabled = false;
    int64_t createdAt = 0;
    int64_t lastLoginAt = 0;
};

// A person of the identity endpoint.
struct PersonRecord {
    std::string id;
    std::string username;
    std::string displayName;
    std::string passwordHash;
    std::string secondFactorSecret;  // base32; empty when none
    bool mustChangePassword = false;
    bool needsEnrolment = false;
    int state = 1;  // veltrum.identity.v1.PersonState
    std::vector<int> roles;  // linked console roles; empty: no console role
    int64_t createdAt = 0;
    int64_t lastSignInAt = 0;
    int64_t version = 1;
};

enum class SessionKind { Console, Identity };

struct SessionRecord {
    std::string tokenHash;  // SHA-256 of the token, raw bytes
    SessionKind kind = SessionKind::Console;
    std::string username;
    int64_t createdAt = 0;
    int64_t lastUsedAt = 0;
    int64_t expiresAt = 0;  // absolute end
    bool revoked = false;
};

struct ChannelRecord {
    std::string id;
    std::string name;
    int mode = 1;  // veltrum.epg.v1.ChannelMode
    int sourceState = 1;  // veltrum.epg.v1.SourceState
    std::string primarySourceId;
    int64_t lastFetchAt = 0;
    int64_t lastSuccessAt = 0;
    std::string lastError;
    int consecutiveFailures = 0;
    int64_t lastPublishedAt = 0;
    std::string jobState;
    int64_t version = 1;
};

// A revision with the diff it would apply to the feed layer.
struct RevisionRecord {
    veltrum::epg::v1::Revision revision;
    veltrum::epg::v1::RevisionDiff diff;  // its revision field stays empty in storage
};

// A programme as the schedule view reads it: its place among the layers, and its stored
// record (a serialised veltrum.epg.v1.Event), which goes on to the reader undecoded.
struct EventRow {
    std::string id;
    int layer = 0;
    int64_t start = 0;
    int64_t end = 0;
    std::string data;
};

// One covered stretch of one channel, for health figures.
struct Span {
    std::string channelId;
    int64_t start = 0;
    int64_t end = 0;
};

// A proposal as stored: accepted ones stay on record but leave every list.
struct ProposalRecord {
    veltrum::epg::v1::Proposal proposal;
    bool accepted = false;
};

struct AuditFilter {
    std::string user;
    std::string objectType;
    std::string objectId;
};

struct RevisionFilter {
    std::string channelId;
    int status = 0;  // 0: any
    int limit = 500;
};

}  // namespace tavrel::server
