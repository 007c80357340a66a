#pragma once

#include <nlohmann/json_fwd.hpp>

#include <QString>

// A release of the app as the signed manifest announces it.
struct Release {
    QString version;  // display version
    qint64 build = 0;
    QString zipUrl;  // HTTPS address of the ZIP archive holding the app bundle
    QString sha256;  // of the archive: 64 lower-case hexadecimal digits
    qint64 size = 0;  // exact size of the archive in bytes, at least 1
    QString notes;  // release notes, "" when none

    // From a "latest" object; fails with ManifestException.
    static Release fromJson(const nlohmann::json& object);

    bool operator==(const Release&) const = default;
};
