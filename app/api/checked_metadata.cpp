/*
 * Checks metadata against gRPC's rules for text entries before it reaches a call's context.
 * addBearerToken() goes through addMetadata(), so the finished header value is checked as well.
 */
#include "api/checked_metadata.h"

#include <algorithm>

#include <grpcpp/client_context.h>

#include "api/api_error.h"

bool isValidMetadataKey(std::string_view key)
{
    if (key.empty() || key.starts_with("grpc-") || key.ends_with("-bin"))
        return false;
    // Upper-case letters fail, as HTTP/2 header names are lower case.
    return std::all_of(key.begin(), key.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_' || c == '.';
    });
}

bool isValidMetadataValue(std::string_view value)
{
    // Printable ASCII only, so a line break or an accented letter fails; an empty value passes.
    return std::all_of(value.begin(), value.end(), [](char c) { return c >= 0x20 && c <= 0x7e; });
}

void addMetadata(grpc::ClientContext& context, std::string_view key, const QString& value)
{
    const std::string bytes = value.toStdString();
    if (!isValidMetadataKey(key) || !isValidMetadataValue(bytes))
        throw ApiError(StatusCode::internal, QStringLiteral("The request could not be sent (invalid header %1).")
                                                 .arg(QString::fromLatin1(key.data(), qsizetype(key.size()))));
    context.AddMetadata(std::string(key), bytes);
}

void addBearerToken(grpc::ClientContext& context, const QString& token)
{
    // Tested ahead of addMetadata(), which would report the same token as an internal error
    // instead of an unauthenticated one.
    if (!isValidMetadataValue(token.toStdString()))
        throw ApiError(StatusCode::unauthenticated, QStringLiteral("The session token is not valid. Sign in again."));
    addMetadata(context, "authorization", QStringLiteral("Bearer ") + token);
}
