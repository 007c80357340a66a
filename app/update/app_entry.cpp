/*
 * Reads one app's record from parsed JSON into plain values. Of its nested parts only the latest
 * release has to be there; a minimum or a withdrawn list that is missing or of the wrong type is
 * treated as absent.
 */
#include "update/app_entry.h"

#include <nlohmann/json.hpp>

#include "update/manifest_exception.h"
#include "update/manifest_fields.h"

using namespace manifest_fields;

MinimumBuild MinimumBuild::fromJson(const nlohmann::json& object)
{
    return MinimumBuild{readInt(object, "build"), readOptStr(object, "reason")};
}

AppEntry AppEntry::fromJson(const nlohmann::json& object)
{
    const auto latest = object.find("latest");
    // The end() test comes first because that iterator must not be dereferenced. A value that is
    // not an object also yields end() and fails here.
    if (latest == object.end() || !latest->is_object())
        throw ManifestException(QStringLiteral("The app has no latest release."));
    AppEntry entry;
    entry.bundleId = readStr(object, "bundle_id");
    entry.latest = Release::fromJson(*latest);
    // Left unset when absent, so no minimum stays distinct from a minimum of build 0.
    if (const auto minimum = object.find("minimum"); minimum != object.end() && minimum->is_object())
        entry.minimum = MinimumBuild::fromJson(*minimum);
    // Anything but an array counts as no withdrawals; elements that are not objects are skipped.
    if (const auto withdrawn = object.find("withdrawn"); withdrawn != object.end() && withdrawn->is_array()) {
        for (const nlohmann::json& element : *withdrawn) {
            if (element.is_object())
                entry.withdrawn.append(Withdrawn{readInt(element, "build"), readOptStr(element, "reason")});
        }
    }
    return entry;
}
