#pragma once

#include <optional>

#include <QString>

// The version and build an app bundle declares in its Contents/Info.plist
// (CFBundleShortVersionString, CFBundleVersion).
struct BundleVersion {
    QString version;
    qint64 build = 0;

    bool operator==(const BundleVersion&) const = default;
};

// What the bundle holding `executable` declares, when it is the bundle `bundleId` with a
// version and a positive whole build number; none when the program runs from no bundle
// (a build folder) or from another one. A release is its bundle: a build relabelled by the
// release tooling reports the build it carries.
std::optional<BundleVersion> bundleVersionOf(const QString& executable, const QString& bundleId);
