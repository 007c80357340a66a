#pragma once

#include <optional>

#include <nlohmann/json_fwd.hpp>

#include <QList>
#include <QString>

#include "update/release.h"

// The oldest build the manifest still allows.
struct MinimumBuild {
    qint64 build = 0;
    QString reason;  // "" when none

    static MinimumBuild fromJson(const nlohmann::json& object);
    bool operator==(const MinimumBuild&) const = default;
};

// A build that was taken back.
struct Withdrawn {
    qint64 build = 0;
    QString reason;  // "" when none

    bool operator==(const Withdrawn&) const = default;
};

// This app's entry in the manifest.
struct AppEntry {
    QString bundleId;
    Release latest;
    std::optional<MinimumBuild> minimum;
    QList<Withdrawn> withdrawn;

    // Fails with ManifestException.
    static AppEntry fromJson(const nlohmann::json& object);
    bool operator==(const AppEntry&) const = default;
};
