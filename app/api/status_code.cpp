/*
 * Looks a code up in a table whose order must follow the enum's numeric values.
 */
#include "api/status_code.h"

#include <array>

QString statusCodeName(StatusCode code)
{
    static constexpr std::array<const char*, 17> names = {
        "OK",        "CANCELLED",       "UNKNOWN",           "INVALID_ARGUMENT",   "DEADLINE_EXCEEDED",
        "NOT_FOUND", "ALREADY_EXISTS",  "PERMISSION_DENIED", "RESOURCE_EXHAUSTED", "FAILED_PRECONDITION",
        "ABORTED",   "OUT_OF_RANGE",    "UNIMPLEMENTED",     "INTERNAL",           "UNAVAILABLE",
        "DATA_LOSS", "UNAUTHENTICATED",
    };
    const int value = int(code);
    // Anything outside 0 to 16 would index past the table; 17 becomes "CODE_17".
    if (value < 0 || value >= int(names.size()))
        return QStringLiteral("CODE_%1").arg(value);
    return QString::fromLatin1(names[size_t(value)]);
}
