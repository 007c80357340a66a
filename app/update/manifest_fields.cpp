/*
 * Typed access to JSON fields for the manifest's parsers. The readers share member() for the
 * lookup; the required ones turn an absent or unsuitable value into the same exception, while the
 * optional one falls back to an empty string.
 */
#include "update/manifest_fields.h"

#include <limits>

#include <nlohmann/json.hpp>

#include "update/manifest_exception.h"
#include "util/std_string.h"

namespace manifest_fields {

namespace {

ManifestException missing(const char* key)
{
    return ManifestException(QStringLiteral("The manifest is missing \"%1\".").arg(QLatin1String(key)));
}

// The pointer refers into `object` and is valid no longer than it. A non-object gives null, just
// as an absent key does.
const nlohmann::json* member(const nlohmann::json& object, const char* key)
{
    if (!object.is_object())
        return nullptr;
    auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

}  // namespace

qint64 readInt(const nlohmann::json& object, const char* key)
{
    const nlohmann::json* value = member(object, key);
    // This test accepts signed and unsigned integers alike, hence the range check that follows.
    if (!value || !value->is_number_integer())
        throw missing(key);
    // An unsigned value past the signed range is no build or size we could compare.
    if (value->is_number_unsigned() && value->get<std::uint64_t>() > std::uint64_t(std::numeric_limits<qint64>::max()))
        throw missing(key);
    return value->get<qint64>();
}

QString readStr(const nlohmann::json& object, const char* key)
{
    const nlohmann::json* value = member(object, key);
    // An empty string counts as missing.
    if (!value || !value->is_string() || value->get_ref<const std::string&>().empty())
        throw missing(key);
    return qstr(value->get<std::string>());
}

QString readOptStr(const nlohmann::json& object, const char* key)
{
    const nlohmann::json* value = member(object, key);
    return value && value->is_string() ? qstr(value->get<std::string>()) : QString();
}

}  // namespace manifest_fields
