#pragma once

#include <QString>

// The gRPC status codes, by the names gRPC gives them. The console never spells a code as
// a number; a code from the wire that gRPC does not define keeps its value.
enum class StatusCode : int {
    ok = 0,
    cancelled = 1,
    unknown = 2,
    invalidArgument = 3,
    deadlineExceeded = 4,
    notFound = 5,
    alreadyExists = 6,
    permissionDenied = 7,
    resourceExhausted = 8,
    failedPrecondition = 9,
    aborted = 10,
    outOfRange = 11,
    unimplemented = 12,
    internal = 13,
    unavailable = 14,
    dataLoss = 15,
    unauthenticated = 16,
};

// The standard name of a code ("UNAVAILABLE", "NOT_FOUND", …), or "CODE_<n>" for one gRPC
// does not define.
QString statusCodeName(StatusCode code);
