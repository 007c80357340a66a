#pragma once

#include <optional>

#include <QString>

// Unpacks the ZIP archive `archive` into `directory` (which exists) with libarchive,
// keeping permissions and times. Refuses, before anything lands outside `directory`, an
// entry with an absolute path or a ".." component, a symbolic or hard link that points
// outside `directory`, and special files (devices, pipes). Returns the first line of what
// went wrong, or none when every entry was unpacked. Blocks: run it off the UI thread.
std::optional<QString> unpackArchive(const QString& archive, const QString& directory);
