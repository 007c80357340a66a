#pragma once

#include <optional>

#include <nlohmann/json.hpp>

#include "update/app_entry.h"
#include "update/app_identity.h"

// A verified update manifest: its sequence number and the entries of every app, each
// read only when asked for.
struct Manifest {
    qint64 seq = 0;
    nlohmann::json apps = nlohmann::json::object();

    // The entry under `appId` ("tavrel-epg"), or none when the manifest has none. Fails with
    // ManifestException when the entry is there but cannot be read.
    std::optional<AppEntry> app(const QString& appId = AppIdentity::current().id) const;
};
