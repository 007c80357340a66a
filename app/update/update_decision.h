#pragma once

#include <optional>

#include <QString>

#include "update/app_entry.h"
#include "update/release.h"

enum class UpdateNeed { none, optional, mandatory };

// Whether this build must, may or need not be updated, and to which release.
struct UpdateDecision {
    UpdateNeed need = UpdateNeed::none;
    QString reason;  // why the update is mandatory; "" otherwise
    std::optional<Release> release;  // the release to install, when the manifest offers a newer one

    bool operator==(const UpdateDecision&) const = default;
};

// The decision for `build` from the manifest's entry for this app, the minimum build the
// server reported and its refusal of this build. When several reasons make the update
// mandatory, the manifest's minimum wins over a withdrawal, which wins over the server's
// minimum, which wins over its refusal.
UpdateDecision decide(qint64 build, const std::optional<AppEntry>& entry, std::optional<qint64> serverMinimum,
                      const std::optional<QString>& refusal);
