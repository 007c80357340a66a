#pragma once

#include <optional>

#include <QString>

#include "api/call_observer.h"

// What the EPG server says about this build in the metadata of a response.
struct ServerSignals {
    std::optional<qint64> latestBuild;  // from "x-veltrum-app-latest": "1.0.1+11" gives 11
    std::optional<qint64> minimumBuild;  // from "x-veltrum-app-minimum"
    std::optional<QString> refusal;  // the sentence of an "app-update-required:" refusal

    bool any() const { return latestBuild || minimumBuild || refusal; }
    bool operator==(const ServerSignals&) const = default;

    // From the headers or the trailers of one call (the trailers carry "grpc-status" and
    // the percent-encoded "grpc-message").
    static ServerSignals fromMetadata(const CallMetadata& metadata);

    // The sentence for the user in a status message "app-update-required: <sentence>",
    // or none for any other message.
    static std::optional<QString> refusalText(const QString& message);
};
