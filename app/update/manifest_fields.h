#pragma once

#include <nlohmann/json_fwd.hpp>

#include <QString>

// Readers of manifest fields. A missing or mistyped required field fails with
// ManifestException "The manifest is missing "<key>".".
namespace manifest_fields {

// A JSON integer: 12.0 and 1e3 are not.
qint64 readInt(const nlohmann::json& object, const char* key);
// A non-empty string.
QString readStr(const nlohmann::json& object, const char* key);
// The string, or "" for anything else.
QString readOptStr(const nlohmann::json& object, const char* key);

}  // namespace manifest_fields
