#pragma once

#include <optional>

#include <QDateTime>

namespace google::protobuf {
class Timestamp;
}

// The bridge between protobuf Timestamps and instants (UTC QDateTimes).
namespace int64 {

// The UTC instant of `ts` at millisecond precision; absent when `ts` is all zero,
// which the server uses for "not set".
std::optional<QDateTime> instant(const google::protobuf::Timestamp& ts);

// `t` as a Timestamp: whole seconds since the epoch and the rest in nanoseconds.
google::protobuf::Timestamp tsOf(const QDateTime& t);

}  // namespace int64
