#pragma once

#include <stdexcept>
#include <string>

namespace tavrel::server {

enum class Code {
    InvalidArgument = 3,
    NotFound = 5,
    PermissionDenied = 7,
    ResourceExhausted = 8,
    FailedPrecondition = 9,
    Aborted = 10,
    Internal = 13,
    Unauthenticated = 16,
};

// The one failure that server logic raises: a gRPC status code and a sentence for people.
class ServiceError : public std::runtime_error {
public:
    ServiceError(Code code, const std::string& message)
        : std::runtime_error(message)
        , m_code(code)
    {
    }
    Code code() const { return m_code; }

private:
    Code m_code;
};

}  // namespace tavrel::server
