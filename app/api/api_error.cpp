#include "api/api_error.h"

#include <array>

namespace {

constexpr int kUnavailable = 14;
constexpr int kUnimplemented = 12;
constexpr int kUnauthenticated = 16;
constexpr int kUnknown = 2;

}  // namespace

ApiError::ApiError(int code, QString message)
    : m_code(code), m_message(std::move(message)), m_what(m_message.toStdString())
{
}

bool ApiError::isSecondFactorRequired() const
{
    return m_code == kUnauthenticated && m_message.contains(QLatin1String("second factor"), Qt::CaseInsensitive);
}

QString ApiError::codeName(int code)
{
    static constexpr std::array<const char*, 17> names = {
        "OK",
        "CANCELLED",
        "UNKNOWN",
        "INVALID_ARGUMENT",
        "DEADLINE_EXCEEDED",
        "NOT_FOUND",
        "ALREADY_EXISTS",
        "PERMISSION_DENIED",
        "RESOURCE_EXHAUSTED",
        "FAILED_PRECONDITION",
        "ABORTED",
        "OUT_OF_RANGE",
        "UNIMPLEMENTED",
        "INTERNAL",
        "UNAVAILABLE",
        "DATA_LOSS",
        "UNAUTHENTICATED",
    };
    if (code < 0 || code >= int(names.size()))
        return QStringLiteral("CODE_%1").arg(code);
    return QString::fromLatin1(names[size_t(code)]);
}

ApiError ApiError::from(const GrpcFailure& failure)
{
    const QString text = failure.message.empty() ? codeName(failure.code) : QString::fromStdString(failure.message);
    switch (failure.code) {
    case kUnavailable:
        return ApiError(kUnavailable, QStringLiteral("Cannot reach the server (%1).").arg(text));
    case kUnimplemented:
        return ApiError(kUnimplemented,
                        QStringLiteral("This server does not offer that yet. Update tavrel-epg and try again."));
    default:
        return ApiError(failure.code, text);
    }
}

ApiError ApiError::from(std::exception_ptr failure)
{
    if (!failure)
        return ApiError(kUnknown, QStringLiteral("An unexpected failure occurred."));
    try {
        std::rethrow_exception(failure);
    } catch (const ApiError& e) {
        return e;
    } catch (const GrpcFailure& e) {
        return from(e);
    } catch (const std::exception& e) {
        return ApiError(kUnknown, QString::fromUtf8(e.what()));
    } catch (...) {
        return ApiError(kUnknown, QStringLiteral("An unexpected failure occurred."));
    }
}
