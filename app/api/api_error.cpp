/*
 * Turns failures into ApiError values that pair a status code with text for the user. The
 * exception_ptr overload of from() rethrows to learn the type and hands a GrpcFailure to the other
 * overload, which picks the wording by status code. A demand for a second factor is recognised by
 * its message, so unauthenticated failures keep their text as it came.
 */
#include "api/api_error.h"

#include "update/server_signals.h"
#include "util/std_string.h"

// m_what is built from the member because the parameter has been moved from by then; this relies
// on m_message being declared before m_what.
ApiError::ApiError(StatusCode code, QString message)
    : m_code(code)
    , m_message(std::move(message))
    , m_what(m_message.toStdString())
{
}

bool ApiError::asksForSecondFactor(StatusCode code, const QString& message)
{
    return code == StatusCode::unauthenticated && message.contains(QLatin1String("second factor"), Qt::CaseInsensitive);
}

ApiError ApiError::secondFactorRequired()
{
    // The text has to contain "second factor", or isSecondFactorRequired() would not hold for this
    // error.
    return ApiError(StatusCode::unauthenticated, QStringLiteral("second factor required"));
}

ApiError ApiError::from(const GrpcFailure& failure)
{
    const QString text = failure.message.empty() ? statusCodeName(failure.code) : qstr(failure.message);
    switch (failure.code) {
    case StatusCode::unavailable:
        return ApiError(StatusCode::unavailable, QStringLiteral("Cannot reach the server (%1).").arg(text));
    case StatusCode::failedPrecondition:
        // A refusal of this build reads as the server's sentence, not as its wire form.
        if (const std::optional<QString> refusal = ServerSignals::refusalText(text)) {
            ApiError error(StatusCode::failedPrecondition,
                           refusal->isEmpty()
                               ? QStringLiteral("The server refused this version of Tavrel EPG. Update it to go on.")
                               : *refusal);
            error.m_updateRequired = true;
            return error;
        }
        return ApiError(failure.code, text);
    case StatusCode::unimplemented:
        return ApiError(StatusCode::unimplemented,
                        QStringLiteral("This server does not offer that yet. Update tavrel-epg and try again."));
    default:
        return ApiError(failure.code, text);
    }
}

ApiError ApiError::from(std::exception_ptr failure)
{
    // Rethrowing a null exception_ptr is undefined behaviour, so it is answered first.
    if (!failure)
        return ApiError(StatusCode::unknown, QStringLiteral("An unexpected failure occurred."));
    try {
        // ApiError and GrpcFailure both derive from std::exception, so their handlers have to
        // stand before the general one.
        std::rethrow_exception(failure);
    } catch (const ApiError& e) {
        return e;
    } catch (const GrpcFailure& e) {
        return from(e);
    } catch (const std::exception& e) {
        return ApiError(StatusCode::unknown, QString::fromUtf8(e.what()));
    } catch (...) {
        return ApiError(StatusCode::unknown, QStringLiteral("An unexpected failure occurred."));
    }
}
