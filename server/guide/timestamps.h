#pragma once

#include <cstdint>

#include <google/protobuf/timestamp.pb.h>

// Between protobuf Timestamps and the Unix seconds the server computes with.
namespace tavrel::server {

// 0001-01-01 to 9999-12-31, the range a Timestamp may hold.
inline constexpr int64_t kMinSeconds = -62135596800;
inline constexpr int64_t kMaxSeconds = 253402300799;

inline bool inTimestampRange(int64_t seconds)
{
    return seconds >= kMinSeconds && seconds <= kMaxSeconds;
}

// A Timestamp as its rules allow: in range, with nanos below one second.
inline bool validTimestamp(const google::protobuf::Timestamp& t)
{
    return inTimestampRange(t.seconds()) && t.nanos() >= 0 && t.nanos() <= 999999999;
}

inline int64_t seconds(const google::protobuf::Timestamp& t)
{
    return t.seconds();
}

inline google::protobuf::Timestamp timestamp(int64_t seconds)
{
    google::protobuf::Timestamp t;
    t.set_seconds(seconds);
    return t;
}

inline void setTime(google::protobuf::Timestamp* t, int64_t seconds)
{
    t->set_seconds(seconds);
    t->set_nanos(0);
}

}  // namespace tavrel::server
