#pragma once

#include <exception>
#include <string>

#include <QString>

#include "api/status_code.h"

// A failed gRPC call as the transport reports it, before it becomes an ApiError.
struct GrpcFailure : std::exception {
    GrpcFailure(StatusCode code, std::string message)
        : code(code)
        , message(std::move(message))
    {
    }
    const char* what() const noexcept override { return message.c_str(); }
    StatusCode code;
    std::string message;
};

// The only failure that API calls, stores and screens see: a gRPC status code (`unknown`
// for failures that did not come from gRPC) and a message to show the user unchanged.
class ApiError : public std::exception {
public:
    ApiError(StatusCode code, QString message);

    StatusCode code() const { return m_code; }
    bool is(StatusCode code) const { return m_code == code; }
    const QString& message() const { return m_message; }
    const char* what() const noexcept override { return m_what.c_str(); }

    // The identity service or the console asks for a one-time code.
    bool isSecondFactorRequired() const { return asksForSecondFactor(m_code, m_message); }
    // The one place that recognises that answer: status 16 with "second factor" in its
    // message, in any case ("second factor required", "second factor code is wrong").
    static bool asksForSecondFactor(StatusCode code, const QString& message);
    // That answer, for a sign-in step that learnt it some other way.
    static ApiError secondFactorRequired();

    // The server refuses this build of the console ("app-update-required:"); the message
    // is the server's sentence for the user.
    bool isUpdateRequired() const { return m_updateRequired; }

    // Converts any caught failure. An ApiError comes back unchanged.
    static ApiError from(std::exception_ptr failure);
    static ApiError from(const GrpcFailure& failure);

private:
    StatusCode m_code;
    QString m_message;
    std::string m_what;
    bool m_updateRequired = false;
};
