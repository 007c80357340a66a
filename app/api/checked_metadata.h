#pragma once

#include <string_view>

#include <QString>

namespace grpc {
class ClientContext;
}

// The one way to put metadata on a call. gRPC ends the process on an invalid key or value
// instead of failing the call, so both are checked first and refused as an ApiError.
void addMetadata(grpc::ClientContext& context, std::string_view key, const QString& value);

// "authorization: Bearer <token>". A token that cannot travel as a header value is refused
// with code 16: the session cannot go on with it.
void addBearerToken(grpc::ClientContext& context, const QString& token);

// Whether gRPC accepts these as a text (non "-bin") metadata entry.
bool isValidMetadataKey(std::string_view key);
bool isValidMetadataValue(std::string_view value);
