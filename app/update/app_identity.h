#pragma once

#include <QString>

// The constant identity of this build, as the update manifest, the app header and the
// downloaded file names name it.
struct AppIdentity {
    QString id;  // "tavrel-epg": this app's key in the manifest
    QString name;  // "Tavrel EPG", for messages
    QString bundleId;  // "com.veltrum.tavrel-epg", which an update must carry
    QString version;  // "1.0.0", for display
    qint64 build = 0;  // 10; every comparison uses it
    QString channel;  // "Beta"

    // "Version 1.0.0 Beta (10)".
    QString label() const;
    // The "x-veltrum-app" value: "tavrel-epg/1.0.0+10".
    QString header() const;

    // This build's values, fixed by the build profile.
    static AppIdentity current();
};
