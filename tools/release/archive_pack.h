#pragma once

#include <optional>

#include <QString>

// Packs the folder `folder` into the ZIP archive `zip`, every entry named from the
// folder's own name on ("Tavrel EPG.app/Contents/…", as ditto -c -k --keepParent does),
// keeping permissions and symbolic links. Returns what went wrong, or none.
std::optional<QString> packArchive(const QString& folder, const QString& zip);
