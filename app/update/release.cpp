/*
 * Builds a Release from its JSON object, checking the checksum and size beyond their type because
 * the download is later measured against both.
 */
#include "update/release.h"

#include <QRegularExpression>

#include <nlohmann/json.hpp>

#include "update/manifest_exception.h"
#include "update/manifest_fields.h"

using namespace manifest_fields;

Release Release::fromJson(const nlohmann::json& object)
{
    Release release;
    // Lowered before the pattern test, so upper-case digits are accepted and the later comparison
    // with the computed hash is a plain one.
    release.sha256 = readStr(object, "zip_sha256").toLower();
    static const QRegularExpression hex(QStringLiteral("^[0-9a-f]{64}$"));
    if (!hex.match(release.sha256).hasMatch())
        throw ManifestException(QStringLiteral("The release has no valid sha256."));
    release.size = readInt(object, "zip_size");
    if (release.size < 1)
        throw ManifestException(QStringLiteral("The release has no valid size."));
    release.version = readStr(object, "version");
    release.build = readInt(object, "build");
    release.zipUrl = readStr(object, "zip_url");
    // Notes are optional: absent or mistyped ones become an empty string.
    release.notes = readOptStr(object, "notes");
    return release;
}
