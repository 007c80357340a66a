// Between protobuf Timestamps and the Unix seconds the server computes with.
#pragma once

#include <cstdint>

#include <google/protobuf/timestamp.pb.h>

namespace tavrel::server {

inline int64_t seconds(const google::protobuf::Timestamp& t) { return t.seconds(); }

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
