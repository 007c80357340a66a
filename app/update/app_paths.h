#pragma once

#include <optional>

#include <QString>

// Where the running copy of the console lives, whether it can replace itself, and where
// self-update keeps its files.

// The app bundle that holds the executable at `executable`: the path up to and including
// its last component ending in ".app", when "Contents" and at least one more component
// follow it ("…/Tavrel EPG.app/Contents/bin/tavrel-epg" gives "…/Tavrel EPG.app").
// Otherwise none: a program run from a build folder cannot update itself.
std::optional<QString> appPathFromExecutable(const QString& executable);

// Why this copy cannot update itself, or none when it can: it must run from a bundle, not
// from a mounted disk image or a quarantined location, and the bundle's folder must take a
// new file (the swap script moves the bundle out of it and copies the new one in).
std::optional<QString> installLocationProblem(const std::optional<QString>& appPath);

// The update directory: sequence file, downloads, staging and the swap script. On Linux
// $XDG_DATA_HOME/com.veltrum.tavrel-epg/update (XDG_DATA_HOME defaults to ~/.local/share);
// on macOS ~/Library/Application Support/com.veltrum.tavrel-epg/update. An unset HOME
// counts as empty.
QString updateDirFor();
