#include "util/int64.h"

#include <google/protobuf/timestamp.pb.h>

namespace int64 {

std::optional<QDateTime> instant(const google::protobuf::Timestamp& ts)
{
    if (ts.seconds() == 0 && ts.nanos() == 0)
        return std::nullopt;
    // Seconds come off the wire unchecked: one far outside the calendar must not
    // overflow. It reads as an invalid date-time, which the formatters accept.
    qint64 ms = 0;
    if (__builtin_mul_overflow(ts.seconds(), qint64(1000), &ms)
        || __builtin_add_overflow(ms, qint64(ts.nanos() / 1'000'000), &ms))
        return QDateTime();
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC);
}

google::protobuf::Timestamp tsOf(const QDateTime& t)
{
    const qint64 ms = t.toMSecsSinceEpoch();
    google::protobuf::Timestamp ts;
    // Floor division keeps nanos in [0, 1e9) for instants before 1970 too.
    qint64 seconds = ms / 1000;
    qint64 rest = ms % 1000;
    if (rest < 0) {
        seconds -= 1;
        rest += 1000;
    }
    ts.set_seconds(seconds);
    ts.set_nanos(static_cast<int>(rest * 1'000'000));
    return ts;
}

}  // namespace int64
