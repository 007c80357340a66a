#pragma once

#include <exception>
#include <string>

#include <QString>

// A failed gRPC call as the transport reports it, before it becomes an ApiError.
struct GrpcFailure : std::exception {
    GrpcFailure(int code, std::string message) : code(code), message(std::move(message)) {}
    const char* what() const noexcept override { return message.c_str(); }
    int code;
    std::string message;
};

// The only failure that API calls, stores and screens see: a gRPC status code (2 for
// failures that did not come from gRPC) and a message to show the user unchanged.
class ApiError : public std::exception {
public:
    ApiError(int code, QString message);

    int code() const { return m_code; }
    const QString& message() const { return m_message; }
    const char* what() const noexcept override { return m_what.c_str(); }

    // The identity service or the console asks for a one-time code.
    bool isSecondFactorRequired() const;

    // Converts any caught failure. An ApiError comes back unchanged.
    static ApiError from(std::exception_ptr failure);
    static ApiError from(const GrpcFailure& failure);

    // The standard name of a gRPC status code ("UNAVAILABLE", "NOT_FOUND", …).
    static QString codeName(int code);

private:
    int m_code;
    QString m_message;
    std::string m_what;
};
